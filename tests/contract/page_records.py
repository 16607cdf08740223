#!/usr/bin/python3
"""The records the page receives, checked against the page's own types.

The native side writes each record from its C++ description; the page reads it through the types
of web/src/bridge. This drives kestro-theme-ipc through the page's commands on a fresh home (a
theme imported from the test server, local themes saved and edited, the shipped engine installed,
applied and restored, one refused call), writes every answer into a TypeScript file as
`<answer> satisfies <the type the page's bridge gives that command>`, and type-checks that file
with the page's compiler settings. A field renamed, dropped, added or retyped on either side fails
the check at the answer that shows it; so does a command of the bridge that no call here covers.

Runs inside tests/download/netns.sh, whose HTTPS test server serves the theme link.
Usage: page_records.py HARNESS OUT_DIR. Prints "passed failed" last.
"""

import hashlib
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WEB = ROOT / "web"
SERVER = "https://kestro.test"


def png(width, height):
    """A small valid RGB PNG."""

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    rows = b"".join(b"\x00" + bytes([40, 90, 160]) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def served(path):
    return f"{SERVER}/file?path={str(path).encode().hex()}"


def web_theme(work):
    """A theme link on the test server: its manifest (every optional member present) and artwork."""
    artwork = png(6, 4)
    (work / "art.png").write_bytes(artwork)
    manifest = {
        "schemaVersion": 1,
        "id": "contract-dusk",
        "name": "Contract Dusk",
        "author": {"name": "Kestro Theme", "url": "https://kestro.test/author"},
        "license": {"name": "CC BY 4.0", "redistributionAllowed": True,
                    "url": "https://kestro.test/license"},
        "artwork": {"url": served(work / "art.png"), "mime": "image/png", "bytes": len(artwork),
                    "width": 6, "height": 4, "sha256": hashlib.sha256(artwork).hexdigest()},
        "appearance": "dark",
        "visualPreset": "immersive-gallery",
        "art": {"focusX": 0.25, "focusY": 0.75, "portraitFocusX": 0.5, "portraitFocusY": 0.5,
                "safeArea": "left", "taskMode": "focus"},
        "compatibility": {"platforms": ["macos"], "minDesktopVersion": "0.2.4",
                          "engineRevision": "a1b2c3d"},
    }
    (work / "manifest.json").write_text(json.dumps(manifest))
    return {"sourceUrl": served(work / "manifest.json"), "expectedThemeId": manifest["id"]}


PALETTE = {"appearance": "dark", "accent": "#7aa2f7", "surface": "#1a1b26",
           "surfaceMuted": "#24283b", "text": "#c0caf5", "textMuted": "#a9b1d6",
           "border": "#414868"}


def new_draft():
    return {"revision": 1, "name": "契约主题", "eyebrow": "专属主题", "headline": "Contract",
            "description": "A local theme", "focusX": 0.5, "focusY": 0.5, "safeArea": "left",
            "palette": PALETTE}


def edited_draft(saved):
    return {**new_draft(), "id": saved["id"], "revision": saved["revision"],
            "portraitFocusX": 0.4, "portraitFocusY": 0.6, "safeArea": "right"}


def answer_of(page_function):
    return f"Answer<typeof shell.{page_function}>"


# The calls in order, each with what it must answer: (label, command, arguments from the answers so
# far, "resolve" or "reject", the page's type of that answer). A call that answers the other way
# fails without its record being checked.
def calls(link, image):
    def save(draft):
        return {"draft": draft, "imageBytes": list(image)}

    return [
        ("engine status, fresh home", "engine_status", lambda a: {}, "resolve",
         answer_of("engineStatus")),
        ("apply before the engine is installed", "apply_installed_theme",
         lambda a: {"themeId": "contract-dusk", "restartConfirmed": False}, "reject",
         "CommandError"),
        ("theme link's manifest", "fetch_theme_manifest", lambda a: link, "resolve",
         answer_of("fetchThemeManifest")),
        ("import of the theme link", "install_remote_theme", lambda a: link, "resolve",
         answer_of("installRemoteTheme")),
        ("save of a new local theme", "save_local_theme", lambda a: save(new_draft()), "resolve",
         answer_of("saveLocalTheme")),
        ("save of an edited local theme", "save_local_theme",
         lambda a: save(edited_draft(a["save of a new local theme"])), "resolve",
         answer_of("saveLocalTheme")),
        ("library listing", "list_installed_themes", lambda a: {}, "resolve",
         answer_of("listInstalledThemes")),
        ("artwork of the imported theme", "read_installed_theme_artwork",
         lambda a: {"themeId": "contract-dusk"}, "resolve", answer_of("readInstalledThemeArtwork")),
        ("imported theme for edit", "read_installed_theme_for_edit",
         lambda a: {"themeId": "contract-dusk"}, "resolve", answer_of("readInstalledThemeForEdit")),
        ("local theme for edit", "read_installed_theme_for_edit",
         lambda a: {"themeId": a["save of a new local theme"]["id"]}, "resolve",
         answer_of("readInstalledThemeForEdit")),
        ("engine install", "install_engine", lambda a: {}, "resolve", answer_of("installEngine")),
        ("apply of the local theme", "apply_installed_theme",
         lambda a: {"themeId": a["save of a new local theme"]["id"], "restartConfirmed": True},
         "resolve", answer_of("applyInstalledTheme")),
        ("engine status, themed", "engine_status", lambda a: {}, "resolve",
         answer_of("engineStatus")),
        ("restore without consent", "restore_official_appearance",
         lambda a: {"restartConfirmed": False}, "resolve", answer_of("restoreOfficialAppearance")),
        ("restore", "restore_official_appearance", lambda a: {"restartConfirmed": True}, "resolve",
         answer_of("restoreOfficialAppearance")),
    ]


def call(harness, home, command, arguments):
    line = json.dumps({"cmd": command, "args": arguments}, ensure_ascii=False) + "\n"
    run = subprocess.run([str(harness), "--resources", str(ROOT)], input=line.encode(),
                         capture_output=True, env={**os.environ, "HOME": str(home)}, timeout=120,
                         check=False)
    answers = [json.loads(text) for text in run.stdout.decode().splitlines()]
    if run.returncode != 0 or len(answers) != 1:
        return None, f"exit {run.returncode}, output {run.stdout!r}, errors {run.stderr!r}"
    return answers[0], None


class Checked:
    """The TypeScript file being written, and which lines hold which case."""

    def __init__(self):
        self.lines = [
            "// Written by tests/contract/page_records.py: kestro-theme-ipc's answers, typed as the",
            "// page receives them.",
            f'import type {{ CommandError, LocalThemeDraft }} from "{WEB}/src/bridge/records";',
            f'import type * as shell from "{WEB}/src/bridge/shell";',
            "",
            "type Answer<F extends (...args: never[]) => Promise<unknown>> = Awaited<ReturnType<F>>;",
        ]
        self.spans = []  # (first line, last line, label), 1-based

    def add(self, label, value, type_text):
        body = json.dumps(value, ensure_ascii=False, indent=2).splitlines()
        self.lines += ["", f"// {label}", f"export const case{len(self.spans) + 1} = {body[0]}"]
        first = len(self.lines)
        self.lines += body[1:]
        self.lines[-1] += f" satisfies {type_text};"
        self.spans.append((first, len(self.lines), label))

    def label_at(self, line):
        for first, last, label in self.spans:
            if first <= line <= last:
                return label
        return None


def type_check(checked, out):
    out.mkdir(parents=True, exist_ok=True)
    (out / "page_records.ts").write_text("\n".join(checked.lines) + "\n")
    # The page's own settings (strict, exactOptionalPropertyTypes, ...); the page's ambient types
    # are not needed by the bridge's two files.
    (out / "tsconfig.json").write_text(json.dumps({
        "extends": str(WEB / "tsconfig.json"),
        "compilerOptions": {"types": []},
        "files": ["page_records.ts"],
        "include": [],
    }, indent=2))
    tsc = WEB / "node_modules" / "typescript" / "bin" / "tsc"
    run = subprocess.run(["node", str(tsc), "-p", str(out / "tsconfig.json"), "--pretty", "false"],
                         capture_output=True, text=True, check=False)
    failures = {}
    unplaced = []
    for text in run.stdout.splitlines():
        found = re.match(r".*page_records\.ts\((\d+),\d+\): (.*)", text)
        label = checked.label_at(int(found.group(1))) if found else None
        if label:
            failures.setdefault(label, []).append(text)
        elif text.strip():
            unplaced.append(text)
    if run.returncode != 0 and not failures and not unplaced:
        unplaced.append(run.stderr or f"tsc exited {run.returncode}")
    return failures, unplaced


def main():
    harness, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    if not os.environ.get("KT_DOWNLOAD_NETNS"):
        sys.exit("page_records.py: runs inside tests/download/netns.sh")
    failed_calls = []
    called = set()
    checked = Checked()
    with tempfile.TemporaryDirectory(prefix="kt-records-") as temp:
        work = Path(temp)
        home = work / "home"
        home.mkdir()
        image = png(4, 4)
        answers = {}
        for label, command, arguments, kind, type_text in calls(web_theme(work), image):
            called.add(command)
            try:
                sent = arguments(answers)
            except (KeyError, TypeError) as missing:
                failed_calls.append((label, f"needs an earlier answer: {missing}"))
                continue
            answer, trouble = call(harness, home, command, sent)
            if answer is None or kind not in answer:
                failed_calls.append((label, trouble or f"expected {kind}, got {answer}"))
                continue
            answers[label] = answer[kind]
            checked.add(label, answer[kind], type_text)
            if command == "save_local_theme":
                checked.add(f"{label}: the draft sent", sent["draft"], "LocalThemeDraft")
    # A command the bridge calls that no case answers would let its record drift unseen.
    bridge = (WEB / "src" / "bridge" / "shell.ts").read_text()
    for command in sorted(set(re.findall(r'\binvoke\("([a-z_]+)"', bridge)) - called):
        failed_calls.append((command, "the bridge calls it, but no case here does"))
    failures, unplaced = type_check(checked, out)
    for label, trouble in failed_calls:
        print(f"FAIL: {label}: {trouble}", file=sys.stderr)
    for label, texts in failures.items():
        print(f"FAIL: {label}:", *texts, sep="\n  ", file=sys.stderr)
    for text in unplaced:
        print(f"FAIL: type check: {text}", file=sys.stderr)
    failed = len(failed_calls) + len(failures) + (1 if unplaced else 0)
    print(f"{len(checked.spans) - len(failures)} {failed}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
