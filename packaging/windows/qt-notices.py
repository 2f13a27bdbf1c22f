#!/usr/bin/env python3
"""The notices of the third-party code inside the shipped Qt DLLs, from Qt's
own attribution files (qt_attribution.json) in its source tree.

qt-notices.py QT_SOURCE_DIR QT_VERSION > Qt-third-party.txt

Every attribution is kept except those of code the Windows build of Qt Core,
Gui, Widgets and their plugins does not hold (other platforms, and the modules
scripts/windows switches off); keeping one too many is harmless, leaving one
out is not.
"""
import glob
import json
import os
import sys

NOT_BUILT = {
    # other platforms
    "android-native-style", "android-gradle-wrapper", "forkfd", "qeventdispatcher_cf",
    "cocoa-platform-plugin", "vera_font", "dejayvu", "xcb-xinput", "pixman",
    # modules that are off or not shipped: network, D-Bus, Vulkan, the test library
    "libpsl", "psl", "libdbus-1-headers", "VulkanMemoryAllocator", "vulkan-xml-spec",
    "valgrind", "cycle", "linuxperf",
}


def entries(path):
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
        return f.read().strip("\n")


def main():
    src, version = sys.argv[1], sys.argv[2]
    out = [
        f"Third-party code inside Qt {version} (Qt6Core, Qt6Gui, Qt6Widgets, Qt6PrintSupport and the plugins)",
        "=" * 78,
        "",
        "Qt itself is under the GNU LGPL version 3 (LGPL-3.0-only.txt). These are",
        "the notices of the code of others that Qt's sources hold and its DLLs are",
        "built with, as Qt's attribution files list them.",
        "",
    ]
    seen = set()
    files = sorted(glob.glob(os.path.join(src, "src", "**", "qt_attribution.json"), recursive=True))
    if not files:
        sys.exit(f"qt-notices: no qt_attribution.json below {src}/src")
    for path in files:
        folder = os.path.dirname(path)
        if "/src/testlib/" in path.replace(os.sep, "/"):
            continue
        for e in entries(path):
            if e.get("Id") in NOT_BUILT or e.get("Id") in seen:
                continue
            seen.add(e.get("Id"))
            out += ["-" * 78, e.get("Name", e.get("Id", "?"))]
            for key in ("Version", "Homepage", "License", "QtUsage"):
                if e.get(key):
                    out.append(f"{key}: {e[key]}")
            out.append("")
            if e.get("Copyright"):
                out += [e["Copyright"].strip(), ""]
            if e.get("CopyrightFile"):
                out += [read(folder, e["CopyrightFile"]), ""]
            licence_files = e.get("LicenseFiles") or ([e["LicenseFile"]] if e.get("LicenseFile") else [])
            for name in licence_files:
                out += [read(folder, name), ""]
    # Windows' line ends, for Notepad.
    text = "\n".join(out).replace("\r\n", "\n") + "\n"
    sys.stdout.buffer.write(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()
