#!/usr/bin/python3
"""Reads the Windows programs' resources back with pefile, a PE reader of its
own: the version Explorer shows, the icon and the application manifest.

check_pe_resources.py VERSION EXE:SUBSYSTEM ...  (SUBSYSTEM: gui or console)
"""
import sys
import xml.etree.ElementTree as ET

import pefile

ASM1 = "urn:schemas-microsoft-com:asm.v1"
ASM3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
WS2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
WINDOWS_10_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
SUBSYSTEMS = {"gui": 2, "console": 3}

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


def resources(pe, type_id):
    """The data of every resource of one type, as (id, bytes)."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != type_id:
            continue
        for name in entry.directory.entries:
            for lang in name.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                found.append((name.id, pe.get_data(rva, size)))
    return found


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def check_manifest(name, data):
    root = ET.fromstring(data)
    expect(root.tag == f"{{{ASM1}}}assembly", f"{name}: the manifest is no assembly")
    long_paths = root.findall(f".//{{{WS2016}}}longPathAware")
    expect([e.text for e in long_paths] == ["true"], f"{name}: longPathAware is not true")
    dpi = root.findall(f".//{{{WS2016}}}dpiAwareness")
    expect([e.text for e in dpi] == ["PerMonitorV2"], f"{name}: no per-monitor (v2) DPI awareness")
    systems = [e.get("Id") for e in root.findall(f".//{{{COMPAT}}}supportedOS")]
    expect(WINDOWS_10_11 in systems, f"{name}: Windows 10/11 is not among the supported systems")
    controls = [
        e
        for e in root.findall(f"{{{ASM1}}}dependency/{{{ASM1}}}dependentAssembly/{{{ASM1}}}assemblyIdentity")
        if e.get("name") == "Microsoft.Windows.Common-Controls"
    ]
    expect(
        len(controls) == 1 and controls[0].get("version") == "6.0.0.0",
        f"{name}: no dependency on Common Controls 6",
    )
    level = root.findall(f".//{{{ASM3}}}requestedExecutionLevel")
    expect(
        [e.get("level") for e in level] == ["asInvoker"],
        f"{name}: it must run as the user who starts it (asInvoker)",
    )


def check(version, exe, subsystem):
    name = exe.rsplit("/", 1)[-1]
    pe = pefile.PE(exe)
    expect(
        pe.OPTIONAL_HEADER.Subsystem == SUBSYSTEMS[subsystem],
        f"{name}: subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected {subsystem}",
    )

    strings = version_strings(pe)
    for key, value in (
        ("FileVersion", version),
        ("ProductVersion", version),
        ("ProductName", "vesk-zrt"),
        ("OriginalFilename", name),
    ):
        expect(strings.get(key) == value, f"{name}: {key} is {strings.get(key)!r}, expected {value!r}")
    for key in ("FileDescription", "CompanyName", "LegalCopyright"):
        expect(bool(strings.get(key)), f"{name}: no {key}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    numbers = [int(n) for n in version.split(".")] + [0, 0, 0]
    if fixed is None:
        failures.append(f"{name}: no fixed version block")
    else:
        expect(
            (fixed.FileVersionMS, fixed.FileVersionLS) == ((numbers[0] << 16) | numbers[1], 0),
            f"{name}: the numeric file version is not {version}",
        )

    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    expect(len(groups) == 1, f"{name}: {len(groups)} icon groups, expected the program icon")
    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    expect([m[0] for m in manifests] == [1], f"{name}: no single process manifest (resource 1)")
    if manifests:
        check_manifest(name, manifests[0][1])


def main():
    version = sys.argv[1]
    for arg in sys.argv[2:]:
        exe, subsystem = arg.rsplit(":", 1)
        check(version, exe, subsystem)
    for f in failures:
        print(f"FAIL: {f}")
    if not failures:
        print(f"{len(sys.argv) - 2} programs: version {version}, icon and manifest as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
