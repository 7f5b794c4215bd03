# The layers and what each may include. A layer's files include its own
# headers and those of the layers on its row, nothing else: the build links
# by this table (src/CMakeLists.txt), the test layer_includes checks every
# #include "..." under src/ against it, and layer_seal.<layer> shows that an
# include of any other layer fails to compile there.
#   PUBLIC   the layers its headers include: whoever uses it sees them too
#   PRIVATE  the layers only its sources include
# Every layer a row reaches through a PUBLIC link is on the row too, so a
# row is the whole list of what that layer may use. `core` is every core
# layer the programs link. The routes `pg`, `mysql`, `odbc` and `files`
# (core/routes) are each built into a module of its own with the layers of
# its row, and loaded at run time (data/RouteModules.h); `filesources` is
# linked by `files` alone. `cli` is the command-line program and `calc` the
# Calc module, which sees the include root of `excel` alone (ROOTS: it links
# no layer). Nothing includes a route, `cli` or `calc`. TARGET names a target
# that is not tolvane_<layer>.
#
#                  layer        folder            may use
tolvane_layer_rule(platform     core/platform)
tolvane_layer_rule(sqltext      core/sqltext      PUBLIC platform)
tolvane_layer_rule(settings     core/settings     PRIVATE platform)
tolvane_layer_rule(filesources  core/filesources  PRIVATE platform sqltext)
tolvane_layer_rule(data         core/data         PUBLIC platform  PRIVATE sqltext settings)
tolvane_layer_rule(history      core/history      PUBLIC platform data  PRIVATE sqltext settings)
tolvane_layer_rule(result       core/result       PUBLIC platform  PRIVATE sqltext data)
tolvane_layer_rule(editor       core/editor       PRIVATE platform sqltext settings)
tolvane_layer_rule(excel        core/excel        PUBLIC platform result  PRIVATE settings)
tolvane_layer_rule(schema       core/schema       PUBLIC platform data  PRIVATE settings)
tolvane_layer_rule(run          core/run          PUBLIC platform sqltext data history  PRIVATE settings result)
tolvane_layer_rule(core         -                 PUBLIC platform sqltext settings data
                                                         history result editor excel schema run)
tolvane_layer_rule(pg           core/routes/pg    PUBLIC platform data)
tolvane_layer_rule(mysql        core/routes/mysql PUBLIC platform data  PRIVATE sqltext)
tolvane_layer_rule(odbc         core/routes/odbc  PUBLIC platform data)
tolvane_layer_rule(files        core/routes/files PUBLIC platform data  PRIVATE filesources)
tolvane_layer_rule(calc         core/excel/uno    ROOTS excel  TARGET tolvane_calc_impl)
tolvane_layer_rule(gui_common   gui/common        PUBLIC core)
tolvane_layer_rule(gui_excel    gui/excel         PUBLIC core gui_common)
tolvane_layer_rule(gui_result   gui/result        PUBLIC core gui_common  PRIVATE gui_excel)
tolvane_layer_rule(gui_connect  gui/connect       PUBLIC core gui_common gui_result)
tolvane_layer_rule(gui_settings gui/settings      PUBLIC core gui_common)
tolvane_layer_rule(gui_schema   gui/schema        PUBLIC core gui_common gui_result)
tolvane_layer_rule(gui_app      gui/app           PUBLIC core gui_common
                                                  PRIVATE gui_result gui_connect gui_settings gui_schema)
tolvane_layer_rule(cli          cli               PRIVATE core  TARGET tolvane-cli)
