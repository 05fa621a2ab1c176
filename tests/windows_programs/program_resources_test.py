#!/usr/bin/env python3
"""Reads each Windows program's PE file: its subsystem, icon, manifest and DLLs.

Arguments: NAME=PATH for every program the build made. Each program must be
in EXPECTED; its manifest must ask for the expected execution level, declare
Windows 10, the UTF-8 code page, long paths and, for a GUI program alone, per-monitor DPI
awareness. It may import no library DLL (lib*.dll, zlib1.dll): the programs
link their libraries statically and ship alone.
"""
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

GUI, CONSOLE = 2, 3  # IMAGE_SUBSYSTEM_WINDOWS_GUI, IMAGE_SUBSYSTEM_WINDOWS_CUI
RT_GROUP_ICON, RT_MANIFEST = 14, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
LIBRARY_DLL = re.compile(r"(lib.*|zlib1)\.dll", re.IGNORECASE)

# program: (subsystem, requested execution level)
EXPECTED = {
    "lklauncher": (GUI, "requireAdministrator"),
    "selfrenew": (GUI, "requireAdministrator"),
    "archthaw": (CONSOLE, "requireAdministrator"),
    "purgewell": (CONSOLE, "requireAdministrator"),
    "shiftover": (CONSOLE, "requireAdministrator"),
    "lk-headless": (CONSOLE, "asInvoker"),
    "resources_sample_console": (CONSOLE, "asInvoker"),
    "resources_sample_gui": (GUI, "requireAdministrator"),
}


class PeFile:
    def __init__(self, path):
        self.data = pathlib.Path(path).read_bytes()
        header = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[header:header + 4] != b"PE\0\0":
            raise ValueError(f"{path} is not a PE file")
        section_count, optional_size = struct.unpack_from("<2xH12xH", self.data, header + 4)
        optional = header + 24
        if struct.unpack_from("<H", self.data, optional)[0] != 0x20B:
            raise ValueError(f"{path} is not a 64-bit program")
        self.subsystem = struct.unpack_from("<H", self.data, optional + 68)[0]
        directories = optional + 112
        self.import_rva = struct.unpack_from("<I", self.data, directories + 1 * 8)[0]
        self.resource_rva = struct.unpack_from("<I", self.data, directories + 2 * 8)[0]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8xIIII", self.data, table + 40 * i) for i in range(section_count)]

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    def imported_dlls(self):
        names = []
        descriptor = self.offset(self.import_rva) if self.import_rva else None
        while descriptor is not None:
            name_rva = struct.unpack_from("<12xI", self.data, descriptor)[0]
            if name_rva == 0:
                break
            start = self.offset(name_rva)
            names.append(self.data[start:self.data.index(b"\0", start)].decode("ascii"))
            descriptor += 20
        return names

    def entries(self, directory):
        """{id: offset from the resource directory} of a resource directory's entries by number."""
        base = self.offset(self.resource_rva)
        named, numbered = struct.unpack_from("<12xHH", self.data, base + directory)
        first = base + directory + 16
        found = {}
        for i in range(named, named + numbered):
            identifier, target = struct.unpack_from("<II", self.data, first + 8 * i)
            found[identifier] = target
        return found

    def resource(self, kind, identifier):
        """The data of resource `identifier` of type `kind` (first language), or None."""
        if not self.resource_rva:
            return None
        names = self.entries(0).get(kind)
        if names is None:
            return None
        languages = self.entries(names & 0x7FFFFFFF).get(identifier)
        if languages is None:
            return None
        data_entry = next(iter(self.entries(languages & 0x7FFFFFFF).values()))
        rva, size = struct.unpack_from("<II", self.data, self.offset(self.resource_rva) + data_entry)
        return self.data[self.offset(rva):self.offset(rva) + size]

    def has_type(self, kind):
        return bool(self.resource_rva) and kind in self.entries(0)


def local(tag):
    return tag.rsplit("}", 1)[-1]


def problems_of(name, path):
    subsystem, level = EXPECTED[name]
    pe = PeFile(path)
    found = []
    if pe.subsystem != subsystem:
        found.append(f"subsystem {pe.subsystem}, expected {subsystem}")
    found += [f"imports {dll}" for dll in pe.imported_dlls() if LIBRARY_DLL.fullmatch(dll)]
    if not pe.has_type(RT_GROUP_ICON):
        found.append("no icon")
    manifest = pe.resource(RT_MANIFEST, 1)
    if manifest is None:
        return found + ["no manifest"]
    elements = list(ElementTree.fromstring(manifest).iter())
    by_tag = {}
    for element in elements:
        by_tag.setdefault(local(element.tag), []).append(element)
    levels = [element.get("level") for element in by_tag.get("requestedExecutionLevel", [])]
    if levels != [level]:
        found.append(f"execution level {levels}, expected {level}")
    if WINDOWS_10 not in [element.get("Id") for element in by_tag.get("supportedOS", [])]:
        found.append("Windows 10 is not declared")
    if [element.text for element in by_tag.get("activeCodePage", [])] != ["UTF-8"]:
        found.append("the code page is not UTF-8")
    if [element.text for element in by_tag.get("longPathAware", [])] != ["true"]:
        found.append("long paths are not declared")
    awareness = [element.text for element in by_tag.get("dpiAwareness", [])]
    if subsystem == GUI and not (awareness and awareness[0].startswith("PerMonitorV2")):
        found.append(f"DPI awareness {awareness}, expected per monitor")
    if subsystem == CONSOLE and awareness:
        found.append("a console program declares DPI awareness")
    return found


def main(arguments):
    failed = False
    for argument in arguments:
        name, path = argument.split("=", 1)
        if name not in EXPECTED:
            print(f"{name}: no expected subsystem and execution level")
            failed = True
            continue
        found = problems_of(name, path)
        print(f"{name}: {'; '.join(found) if found else 'ok'}")
        failed = failed or bool(found)
    return 1 if failed or not arguments else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
