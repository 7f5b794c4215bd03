/*
 * GridModel shows a GridStore to Qt with an offset of one: store row 0 and column 0 become the
 * headers, so store cell (r, c) is model index (r-1, c-1). GridView owns the store and installs a
 * listener, so that store-side changes (reset, changed cells, selection, scroll requests, column
 * layout) reach the model and the view. In the other direction, the view's own current index and
 * selection are copied back into the store. The syncing_ flag keeps these two directions from
 * feeding each other: SelectionToStore and StoreToSelection set it around their writes and return
 * at once while it is set. CellDelegate paints a selected cell that has a colour of its own with a
 * frame instead of the highlight fill.
 */
#include "result/GridView.h"

#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "common/QtText.h"
#include "common/WindowKinds.h"

namespace tolvane {
namespace {

// Maps the store's alignment codes to Qt flags. Any other code, including a negative or unknown
// one, falls back to left and vertically centred.
Qt::Alignment ToQt(int alignment) {
  switch (alignment) {
    case kAlignCenterCenter: return Qt::AlignCenter;
    case kAlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case kAlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Reads the value as 0xRRGGBB and ignores the top byte. For example, 0x00FF8000 gives red 255,
// green 128 and blue 0.
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Each run of CR and LF characters becomes one space, but only between text: "a\r\nb\n" gives "a
// b", and "\nx" gives "x".
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBreak = false;
  for (char ch : text) {
    if (ch == '\r' || ch == '\n') {
      pendingBreak = true;
      continue;
    }
    // The space is written only when the next ordinary character arrives, which drops breaks at
    // the end. The empty check drops breaks at the start.
    if (pendingBreak && !out.empty()) out += ' ';
    pendingBreak = false;
    out += ch;
  }
  return out;
}

// A cell with a colour of its own (a difference mark, the opener's entry in
// a list) keeps it when selected; the selection shows as a frame round it.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Unselected cells, and selected cells without a colour of their own, get standard painting
    // with the usual highlight.
    if (!(option.state & QStyle::State_Selected) || !index.data(Qt::BackgroundRole).isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem plain(option);
    // Clearing the selected state makes the base painter draw the cell's own background instead of
    // the highlight.
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    // The frame takes the highlight of the active or inactive group, so it dims like ordinary
    // selections when the window loses focus.
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setPen(QPen(option.palette.color(group, QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // The rectangle is inset by one pixel so that the two-pixel pen stays inside the cell.
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

}  // namespace

GridModel::GridModel(GridStore* store, QObject* parent) : QAbstractTableModel(parent), store_(store) {}

int GridModel::rowCount(const QModelIndex& parent) const {
  // Store row 0 is the header, so a store with R rows gives R-1 model rows. An empty store gives
  // 0, not -1. No index has children.
  return parent.isValid() ? 0 : std::max(0, store_->Rows() - 1);
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, store_->Cols() - 1);
}

// A cell's own alignment wins when it is 0 or more. A negative value means none is set, and the
// column's alignment applies.
QVariant GridModel::Alignment(int row, int col) const {
  CellFormat f = store_->FormatAt(row, col);
  int a = f.alignment >= 0 ? f.alignment : store_->ColAlignment(col);
  return QVariant::fromValue(ToQt(a));
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Model coordinates plus one are store coordinates, which skips the header row and column.
  const int r = index.row() + 1, c = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      std::string scratch;
      std::string_view t = store_->TextViewAt(r, c, scratch);
      // Only displayed text is flattened. The editor reads EditRole and gets the full text with
      // its line breaks.
      if (singleLine_ && role == Qt::DisplayRole) return ToQ(OneLine(t));
      return ToQ(std::string(t));
    }
    case Qt::TextAlignmentRole:
      return Alignment(r, c);
    case Qt::BackgroundRole: {
      CellFormat f = store_->FormatAt(r, c);
      // No colour gives an invalid QVariant, which CellDelegate takes as "paint normally".
      if (f.hasBackColor) return Rgb(f.backColor);
      return {};
    }
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role == Qt::DisplayRole) {
    // A horizontal section maps to store row 0, column section+1; a vertical one maps to row
    // section+1, column 0. For example, horizontal section 2 is store cell (0, 3).
    const int r = o == Qt::Horizontal ? 0 : section + 1, c = o == Qt::Horizontal ? section + 1 : 0;
    std::string scratch;
    return ToQ(std::string(store_->TextViewAt(r, c, scratch)));
  }
  if (role == Qt::TextAlignmentRole)
    return o == Qt::Horizontal ? Alignment(0, section + 1) : Alignment(section + 1, 0);
  if (role == Qt::BackgroundRole) {
    // The fixed cells are painted too (difference marks on field names and row numbers).
    CellFormat f = o == Qt::Horizontal ? store_->FormatAt(0, section + 1) : store_->FormatAt(section + 1, 0);
    if (f.hasBackColor) return Rgb(f.backColor);
  }
  return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // The length limit is EditMaxLength with negatives raised to 0 before the size_t cast. Every
  // edit role reaching the store returns true.
  store_->SetTextAt(index.row() + 1, index.column() + 1, FromQ(value.toString()),
                    static_cast<size_t>(std::max(0, store_->EditMaxLength())));
  return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // editable_ is read on every call, so SetEditable affects the next edit without a model reset.
  if (editable_) f |= Qt::ItemIsEditable;
  return f;
}

// The store has already changed by the time this runs. The empty begin/end pair makes attached
// views re-read the counts and all data.
void GridModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Takes an inclusive store block. The parts in row 0 or column 0 are reported as header changes
// and the rest as data. For example, (0,0)-(5,3) signals horizontal sections 0..2, vertical
// sections 0..4, and data from index (0,0) to (4,2).
void GridModel::CellsChanged(int r1, int c1, int r2, int c2) {
  if (r1 == 0 || c1 == 0) {
    if (r1 == 0) emit headerDataChanged(Qt::Horizontal, std::max(0, c1 - 1), std::max(0, c2 - 1));
    if (c1 == 0) emit headerDataChanged(Qt::Vertical, std::max(0, r1 - 1), std::max(0, r2 - 1));
  }
  int rr1 = std::max(1, r1), cc1 = std::max(1, c1);
  // A block lying wholly in row 0 or column 0 leaves r2 or c2 below the clamped start, so no data
  // signal is sent.
  if (r2 >= rr1 && c2 >= cc1) emit dataChanged(index(rr1 - 1, cc1 - 1), index(r2 - 1, c2 - 1));
}

GridView::GridView(QWidget* parent) : QTableView(parent), model_(new GridModel(&store_, this)) {
  setModel(model_);
  setItemDelegate(new CellDelegate(this));
  setAlternatingRowColors(true);
  QPalette pal = palette();
  // Alternate rows use the cream that the result window's read-only text pages also use.
  pal.setColor(QPalette::AlternateBase, QColor(255, 251, 240));
  setPalette(pal);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  // Uniform rows keep a million-row result as cheap as a small one.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Six pixels of padding over the font height.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setWordWrap(false);

  GridStore::Listener l;
  // A model reset drops the view's selection and may change the column count. So the layout is
  // reapplied first, then the store's selection.
  l.reset = [this] {
    model_->Reset();
    ApplyColumnLayout();
    StoreToSelection();
  };
  l.cellsChanged = [this](int r1, int c1, int r2, int c2) { model_->CellsChanged(r1, c1, r2, c2); };
  l.selectionChanged = [this] { StoreToSelection(); };
  l.showCell = [this](int r, int c) {
    // Row 0 and column 0 are headers with no model index to scroll to.
    if (r >= 1 && c >= 1) scrollTo(model_->index(r - 1, c - 1));
  };
  l.topRowChanged = [this](int r) {
    if (r >= 1) scrollTo(model_->index(r - 1, 0), QAbstractItemView::PositionAtTop);
  };
  l.columnChanged = [this](int c) { ApplyColumn(c); };
  store_.SetListener(std::move(l));

  // Both signals are needed: moving the current index without changing the selection emits only
  // currentChanged.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionToStore(); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { SelectionToStore(); });
}

int GridView::MeasureTwips(std::string_view cp932) const {
  QFontMetrics fm(font());
  // Twelve pixels of padding are added to the measured text before it is converted to twips.
  return PixelsToTwips(this, fm.horizontalAdvance(ToQ(std::string(cp932))) + 12);
}

void GridView::ApplyColumn(int col) {
  // Column 0 of the store has no model column; its width and visibility go to the vertical header.
  if (col == 0) {
    // The row-number column is the vertical header: at least its width,
    // wider when its numbers need it.
    verticalHeader()->setMinimumWidth(TwipsToPixels(this, store_.ColWidth(0)));
    verticalHeader()->setVisible(!store_.ColHidden(0));
    return;
  }
  // A column the model does not have is skipped. ApplyColumnLayout, run after the next reset, sets
  // it.
  if (col - 1 >= model_->columnCount()) return;
  // A minimum of 8 pixels keeps a zero or tiny stored width visible enough to drag wider.
  setColumnWidth(col - 1, std::max(8, TwipsToPixels(this, store_.ColWidth(col))));
  setColumnHidden(col - 1, store_.ColHidden(col));
}

void GridView::keyPressEvent(QKeyEvent* e) {
  // Only in ContiguousSelection mode. A single-selection grid, such as the result list, keeps Qt's
  // own handling.
  if ((e->modifiers() & Qt::ShiftModifier) && selectionMode() == QAbstractItemView::ContiguousSelection) {
    CursorAction action = MoveDown;
    bool moves = true;
    switch (e->key()) {
      case Qt::Key_Up: action = MoveUp; break;
      case Qt::Key_Down: action = MoveDown; break;
      case Qt::Key_Left: action = MoveLeft; break;
      case Qt::Key_Right: action = MoveRight; break;
      case Qt::Key_Home: action = MoveHome; break;
      case Qt::Key_End: action = MoveEnd; break;
      case Qt::Key_PageUp: action = MovePageUp; break;
      case Qt::Key_PageDown: action = MovePageDown; break;
      default: moves = false;
    }
    // moveCursor computes the target without moving and honours Ctrl, so Ctrl+Shift+End reaches
    // the last cell. With no current index or another key, the default handling runs.
    const QModelIndex to = moves && currentIndex().isValid() ? moveCursor(action, e->modifiers()) : QModelIndex();
    if (to.isValid()) {
      // The store's current cell is the corner that stays.
      const QModelIndex anchor = model_->index(std::max(1, store_.Row()) - 1, std::max(1, store_.Col()) - 1);
      // NoUpdate moves the current index to the far corner without touching the selection.
      // SelectionToStore then finds it at a corner and keeps the anchor as the store's current
      // cell.
      selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
      selectionModel()->select(QItemSelection(anchor, to), QItemSelectionModel::ClearAndSelect);
      e->accept();
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

void GridView::ApplyColumnLayout() {
  // Column 0 is included, which sizes the vertical header.
  for (int c = 0; c < store_.Cols(); ++c) ApplyColumn(c);
}

namespace {

// The block a selection covers (the view keeps one contiguous block).
QItemSelectionRange Bounds(const QItemSelection& sel) {
  // The first range seeds the minimum and maximum, so the caller must pass a non-empty selection.
  int top = sel.first().top(), bottom = sel.first().bottom();
  int left = sel.first().left(), right = sel.first().right();
  for (const QItemSelectionRange& r : sel) {
    top = std::min(top, r.top());
    bottom = std::max(bottom, r.bottom());
    left = std::min(left, r.left());
    right = std::max(right, r.right());
  }
  const QAbstractItemModel* m = sel.first().model();
  return QItemSelectionRange(m->index(top, left), m->index(bottom, right));
}

}  // namespace

// Writes the view to the store in 1-based coordinates: (Row, Col) is the current cell and (RowSel,
// ColSel) is the far corner. A selection that does not contain the current index is ignored, and
// the store gets the single current cell.
void GridView::SelectionToStore() {
  if (syncing_) return;
  QModelIndex cur = currentIndex();
  if (!cur.isValid()) return;
  int top = cur.row(), bottom = cur.row(), left = cur.column(), right = cur.column();
  const QItemSelection sel = selectionModel()->selection();
  if (!sel.isEmpty()) {
    const QItemSelectionRange range = Bounds(sel);
    if (range.contains(cur)) {
      top = range.top();
      bottom = range.bottom();
      left = range.left();
      right = range.right();
    }
  }
  int row, col, rowSel, colSel;
  // For example, for view rows 2..5 and columns 1..3 with the current index at (5, 3): row = 3,
  // col = 2, rowSel = 6, colSel = 4.
  const bool atCorner = (cur.row() == top || cur.row() == bottom) &&
                        (cur.column() == left || cur.column() == right);
  if (atCorner) {
    // The far corner is where the pointer or the keyboard is (the current
    // index); the current cell is the opposite corner of the block.
    row = (cur.row() == top ? bottom : top) + 1;
    col = (cur.column() == left ? right : left) + 1;
    rowSel = cur.row() + 1;
    colSel = cur.column() + 1;
  } else {
    // A block chosen around the current index (select all, a whole column
    // or row): the store takes it from its top left to its bottom right.
    row = top + 1;
    col = left + 1;
    rowSel = bottom + 1;
    colSel = right + 1;
  }
  // While syncing_ is set, StoreToSelection returns at once, should the store report this change
  // back through its listener.
  syncing_ = true;
  store_.Select(row, col, rowSel, colSel);
  syncing_ = false;
  // What the user chose, so that a command which moves the store's
  // selection and puts it back leaves the view as the user had it.
  userBlock_ = QRect(QPoint(left, top), QPoint(right, bottom));
  userCurrent_ = cur;
}

// Mirrors the store's selection block into the view. Parts of the block in row 0 or column 0 are
// clamped to 1, and a block reaching past the model is not shown.
void GridView::StoreToSelection() {
  if (syncing_) return;
  int r1, c1, r2, c2;
  store_.SelectionBlock(r1, c1, r2, c2);
  r1 = std::max(1, r1);
  c1 = std::max(1, c1);
  // This is checked after clamping, so a block lying wholly in row 0 or column 0 has r2 or c2
  // below 1 and is dropped.
  if (r2 < 1 || c2 < 1 || r2 > model_->rowCount() || c2 > model_->columnCount()) return;
  syncing_ = true;
  const QRect block(QPoint(c1 - 1, r1 - 1), QPoint(c2 - 1, r2 - 1));
  QModelIndex current = model_->index(std::max(1, store_.RowSel()) - 1, std::max(1, store_.ColSel()) - 1);
  // When the store's block is the one the user last chose, the user's current index is restored
  // instead of the store's RowSel/ColSel corner.
  if (block == userBlock_ && userCurrent_.isValid()) current = userCurrent_;
  // Moving the store's cells never scrolls the view: the grid's ShowCell
  // and TopRow do that.
  const bool scrolls = hasAutoScroll();
  setAutoScroll(false);
  selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  setAutoScroll(scrolls);
  // A grid that selects whole rows shows the current row whole.
  QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
  // The Rows flag widens the selected block to whole rows.
  if (selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
  selectionModel()->select(QItemSelection(model_->index(r1 - 1, c1 - 1), model_->index(r2 - 1, c2 - 1)),
                           how);
  syncing_ = false;
}

}  // namespace tolvane
