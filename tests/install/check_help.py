#!/usr/bin/env python3
"""Every page of the help is well-formed enough to read, and every local link,
anchor and image it names exists. Given the script that takes the pictures
(docs/screenshots.sh, which an installed help has not), the pictures are
those it takes from the program: a page shows no other, and no picture lies
unused in the images folder.

    check_help.py HELP-FOLDER [SCREENSHOTS-SCRIPT]"""
import html.parser
import os
import re
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.refs = []  # (attribute, value)
        self.title = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("id", "name"):
            if key in a and (key == "id" or tag == "a"):
                self.ids.add(a[key])
        if tag == "title":
            self.title = True
        if tag == "a" and "href" in a:
            self.refs.append(("href", a["href"]))
        if tag == "img":
            self.refs.append(("src", a.get("src", "")))
            if not a.get("alt"):
                self.refs.append(("alt", a.get("src", "")))
        if tag == "link" and a.get("rel") == "stylesheet":
            self.refs.append(("href", a.get("href", "")))


def scripted_pictures(script):
    """The pictures the script writes: `shoot "$window" name` gives name.png."""
    with open(script, encoding="utf-8") as f:
        return {m + ".png" for m in re.findall(r'^\s*shoot\s+"\$\w+"\s+([\w-]+)\s*$', f.read(), re.M)}


def picture_problems(folder, pages, script):
    """The pictures: made by the script, each shown by some page."""
    problems = []
    made = scripted_pictures(script)
    if not made:
        problems.append(f"{script}: takes no pictures")
    shown = set()
    for name, page in pages.items():
        for kind, ref in page.refs:
            path = urllib.parse.urlsplit(ref).path
            if kind == "src" and path.startswith("images/"):
                shown.add(path[len("images/"):])
                if path[len("images/"):] not in made:
                    problems.append(f"{name}: {ref} is not made by {os.path.basename(script)}")
    images = os.path.join(folder, "images")
    for picture in sorted(os.listdir(images)) if os.path.isdir(images) else []:
        if picture not in shown:
            problems.append(f"images/{picture}: no page shows it")
    return problems


def main(folder, script=None):
    pages = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".html"):
            p = Page()
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                p.feed(f.read())
            pages[name] = p
    problems = []
    if "index.html" not in pages:
        problems.append("index.html is missing")
    for name, page in pages.items():
        if not page.title:
            problems.append(f"{name}: no <title>")
        for kind, ref in page.refs:
            if kind == "alt":
                problems.append(f"{name}: image {ref} has no alt text")
                continue
            url = urllib.parse.urlsplit(ref)
            if url.scheme in ("http", "https", "mailto"):
                continue
            target = url.path or name
            path = os.path.normpath(os.path.join(folder, target))
            if not os.path.isfile(path):
                problems.append(f"{name}: {ref} does not exist")
                continue
            if url.fragment:
                if target not in pages or url.fragment not in pages[target].ids:
                    problems.append(f"{name}: no anchor {ref}")
    if script:
        problems += picture_problems(folder, pages, script)
    # Every page is reachable from the contents.
    linked = {urllib.parse.urlsplit(r).path for _, r in pages.get("index.html", Page()).refs}
    for name in pages:
        if name != "index.html" and name not in linked:
            problems.append(f"{name}: not linked from index.html")
    for p in problems:
        print(p)
    print(f"{len(pages)} pages checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
