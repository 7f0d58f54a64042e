# SPDX-License-Identifier: MIT
"""Tracked changes through LibreOffice itself, by python3-uno.

  libreoffice_changes.py PROFILE read FILE...
      prints, for each document, a JSON object with the body's paragraphs as
      LibreOffice reads them after accepting all changes ("accepted") and
      after rejecting them all ("rejected").
  libreoffice_changes.py PROFILE make OUTDIR
      makes the tracked-change fixture: SPIonic text typed with recording
      off, then edited with recording on, saved as flat XML and cut down to
      its body and the styles it uses (make_fixtures.sh saves it as .odt
      and .docx).

PROFILE is a folder for LibreOffice's own profile, made if missing.
"""
import json
import os
import re
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


class Office:
    def __init__(self, profile):
        self.pipe = "dovetta_%d" % os.getpid()
        profile_url = uno.systemPathToFileUrl(os.path.abspath(profile))
        self.process = subprocess.Popen(
            ["soffice", "-env:UserInstallation=" + profile_url, "--headless", "--invisible", "--norestore",
             "--nologo", "--accept=pipe,name=%s;urp;" % self.pipe],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 120
        while True:
            try:
                self.context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise
                time.sleep(0.3)
        smgr = self.context.ServiceManager
        self.desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.context)
        self.dispatcher = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", self.context)

    def load(self, path):
        url = uno.systemPathToFileUrl(os.path.abspath(path)) if path else "private:factory/swriter"
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))

    def dispatch(self, doc, command):
        self.dispatcher.executeDispatch(doc.getCurrentController().getFrame(), command, "", 0, ())

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()


def paragraphs(doc):
    out = []
    e = doc.getText().createEnumeration()
    while e.hasMoreElements():
        p = e.nextElement()
        if p.supportsService("com.sun.star.text.Paragraph"):
            out.append(p.getString())
    return out


def read(office, files):
    for f in files:
        views = {}
        for name, command in (("accepted", ".uno:AcceptAllTrackedChanges"), ("rejected", ".uno:RejectAllTrackedChanges")):
            doc = office.load(f)
            office.dispatch(doc, command)
            views[name] = paragraphs(doc)
            doc.close(True)
        print(json.dumps({"file": os.path.basename(f), **views}, ensure_ascii=False))


# Each fixture paragraph: the SPIonic text typed, then the edits made with
# recording on, as (position, characters deleted there, text inserted).
EDITS = [
    ("lo\\goj", [(2, 1, "/")]),        # an accent corrected: grave to acute
    ("logoj", [(2, 0, "/")]),          # an accent added
    ("lo/goj", [(2, 1, "")]),          # an accent taken away
    ("kai\\ lo/goj", [(0, 5, ""), (11, 0, " e)/pea")]),  # a word deleted, a word inserted
    (")Omhroj", [(0, 1, "(")]),        # the breathing before a capital changed
]


def make(office, outdir):
    doc = office.load(None)
    text = doc.getText()
    cursor = text.createTextCursor()
    for i, (typed, _) in enumerate(EDITS):
        if i:
            text.insertControlCharacter(cursor, 0, False)  # PARAGRAPH_BREAK
        cursor.setPropertyValue("CharFontName", "SPIonic")
        text.insertString(cursor, typed, False)
    doc.setPropertyValue("RecordChanges", True)
    e = text.createEnumeration()
    for _, edits in EDITS:
        paragraph = e.nextElement()
        for at, deleted, inserted in edits:
            c = text.createTextCursorByRange(paragraph.getStart())
            c.goRight(at, False)
            c.goRight(deleted, True)
            c.setString(inserted)
    path = os.path.abspath(os.path.join(outdir, "tracked-changes.fodt"))
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", "OpenDocument Text Flat XML"),))
    doc.close(True)
    with open(path, encoding="utf-8") as f:
        full = f.read()
    body = re.search(r"<office:body>.*</office:body>", full, re.S).group(0)
    used = set(re.findall(r'text:style-name="([^"]+)"', body))
    styles = "".join(m.group(0) for m in re.finditer(r'<style:style style:name="([^"]+)".*?</style:style>', full, re.S)
                     if m.group(1) in used)
    with open(path, "w", encoding="utf-8") as f:
        f.write(FLAT % (styles, body))


FLAT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" \
xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" \
xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" \
xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" \
office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="SPIonic" svg:font-family="SPIonic"/>
 </office:font-face-decls>
 <office:automatic-styles>
  %s
 </office:automatic-styles>
 %s
</office:document>
"""


def main():
    profile, command, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    office = Office(profile)
    try:
        if command == "read":
            read(office, args)
        elif command == "make":
            make(office, args[0])
    finally:
        office.close()


if __name__ == "__main__":
    main()
