#!/usr/bin/env python3
"""Turns default_settings.toml into .reg files for 32-bit and 64-bit Windows, and the stand-in PC's registry."""

import argparse
import json
import tomllib
from pathlib import Path

SOURCE = Path(__file__).with_name("default_settings.toml")
# On 64-bit Windows this key and its subkeys are in the 32-bit view; the others are shared with the driver.
PRODUCT_KEY = r"Software\Trelvane"


def load(**fields):
    def fill(value):
        return value.format(**fields) if isinstance(value, str) else value

    keys = tomllib.loads(SOURCE.read_text(encoding="utf-8"))
    return {key: {name: fill(value) for name, value in values.items()} for key, values in keys.items()}


def reg_value(value):
    if isinstance(value, int):
        return f"dword:{value:08x}"
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return "hex(7):" + ("".join(text + "\0" for text in value) + "\0").encode("utf-16-le").hex(",")


def reg_file(keys, on_64_bits):
    lines = ["\ufeffWindows Registry Editor Version 5.00"]
    for key, values in keys.items():
        if on_64_bits and key.startswith(PRODUCT_KEY):
            key = key.replace("Software", r"Software\Wow6432Node", 1)
        lines += ["", rf"[HKEY_LOCAL_MACHINE\{key}]"]
        lines += [f'"{name}"={reg_value(value)}' for name, value in values.items()]
    return ("\r\n".join(lines) + "\r\n").encode("utf-16-le")


def toml_file(keys):
    lines = []
    for key, values in keys.items():
        lines += [f"['{key}']"]
        lines += [f"{name} = {json.dumps(value, ensure_ascii=False)}" for name, value in values.items()]
        lines += [""]
    return "\n".join(lines).encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output", type=Path, help="the folder to write to")
    parser.add_argument("--version", required=True, help="the product's version")
    parser.add_argument("--windows-folder", default=r"C:\Program Files\Trelvane",
                        help="the installation folder on Windows (%(default)s)")
    parser.add_argument("--stand-in-folder", default=".",
                        help="the installation folder of the stand-in PC (where the service is started)")
    arguments = parser.parse_args()

    windows = load(folder=arguments.windows_folder, version=arguments.version)
    stand_in = load(folder=arguments.stand_in_folder, version=arguments.version)
    arguments.output.mkdir(parents=True, exist_ok=True)
    (arguments.output / "settings-x86.reg").write_bytes(reg_file(windows, on_64_bits=False))
    (arguments.output / "settings-x64.reg").write_bytes(reg_file(windows, on_64_bits=True))
    (arguments.output / "registry.toml").write_bytes(toml_file(stand_in))


if __name__ == "__main__":
    main()
