#!/usr/bin/env python3
"""Converts the public reference registers into the program's seed files (data/seed/*.tsv).

Sources, relative to the repository root:
  ../shared/data/ibge/estados.kelvins.csv     states: IBGE code, letters, name (UTF-8, ",")
  ../shared/data/ibge/municipios.kelvins.csv  municipalities with 7-digit IBGE codes (UTF-8, ",")
      both from kelvins/municipios-brasileiros (MIT licence, see LICENSE.kelvins.txt there)
  ../shared/data/cid10/CID-10-SUBCATEGORIAS.CSV  ICD-10 in Portuguese, DATASUS 2008 (ISO-8859-1, ";")
  ../shared/data/dcb/dcb_2012.txt             DCB substance list of about 2012: records of three
                                              lines (5-digit code, name, control-list index)

Plus the twelve DCB substances whose name and control list the program keeps current (below).

Seed format: UTF-8, tab separated, first line the column names; "\\N" is NULL; a backslash, tab or
line break inside a value is written "\\\\", "\\t", "\\n". Rows are sorted by key so that a new run
gives the same files.

Usage: scripts/convert-reference-data.py [shared-folder] [seed-folder]
"""
import csv
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared")
SEED = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "data", "seed")

# Control-list index of the DCB file -> list code (0: no control list).
DCB_LISTS = {"0": None, "1": "A1", "2": "A2", "3": "A3", "4": "B1", "5": "B2", "6": "C1", "7": "C2",
             "8": "C4", "9": "C5", "13": "D1", "14": "D2", "15": "F1", "16": "F2", "18": "F4"}

# Substances whose name and list the program keeps current.
DCB_CURRENT = [
    ("01749", "CARBONATO DE LÍTIO", "C1"),
    ("02557", "FOSFATO DE CODEÍNA", "C1"),
    ("01918", "CELECOXIBE", "C1"),
    ("03745", "ETORICOXIBE", "C1"),
    ("09608", "SUCCINATO DE DESVENLAFAXINA MONOIDRATADO", "C1"),
    ("09561", "AGOMELATINA", "C1"),
    ("06041", "MODAFINILA", "A3"),
    ("09713", "PALMITATO DE PALIPERIDONA", "C1"),
    ("10780", "VORTIOXETINA", "C1"),
    ("09698", "DIMESILATO DE LISDEXANFETAMINA", "A3"),
    ("05232", "LEVETIRACETAM", "C1"),
    ("10656", "CLORIDRATO DE TAPENTADOL - PALEXIS LP", "A1"),
]


def escape(value):
    if value is None:
        return "\\N"
    text = str(value)
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "")


def write(name, columns, rows):
    path = os.path.join(SEED, name + ".tsv")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\t".join(columns) + "\n")
        for row in rows:
            out.write("\t".join(escape(v) for v in row) + "\n")
    print(f"{path}: {len(rows)} rows")


def states():
    with open(os.path.join(SHARED, "data", "ibge", "estados.kelvins.csv"), encoding="utf-8-sig") as f:
        rows = [(int(r["codigo_uf"]), r["uf"].strip(), r["nome"].strip()) for r in csv.DictReader(f)]
    if len(rows) != 27:
        sys.exit(f"expected 27 states, found {len(rows)}")
    return sorted(rows)


def municipalities(state_codes):
    with open(os.path.join(SHARED, "data", "ibge", "municipios.kelvins.csv"), encoding="utf-8-sig") as f:
        rows = [(int(r["codigo_ibge"]), r["nome"].strip(), int(r["codigo_uf"])) for r in csv.DictReader(f)]
    for code, name, uf in rows:
        if len(str(code)) != 7 or code // 100000 != uf or uf not in state_codes or not name:
            sys.exit(f"bad municipality row: {code} {name} {uf}")
    if len({r[0] for r in rows}) != len(rows):
        sys.exit("repeated municipality code")
    return sorted(rows)


def icd10():
    path = os.path.join(SHARED, "data", "cid10", "CID-10-SUBCATEGORIAS.CSV")
    rows = {}
    with open(path, encoding="iso-8859-1", newline="") as f:
        reader = csv.reader(f, delimiter=";")
        header = next(reader)
        col = {name: i for i, name in enumerate(header)}
        for r in reader:
            letter = r[col["LETRA"]].strip()
            category = r[col["CATEGORIA"]].strip().zfill(2)
            sub = r[col["SUBCATEGORIA"]].strip()
            code = letter + category + sub
            description = r[col["DESCRICAO"]].strip()
            if len(letter) != 1 or not category.isdigit() or len(category) != 2 or len(sub) > 1 \
                    or not description:
                sys.exit(f"bad ICD-10 row: {r}")
            if code in rows:
                sys.exit(f"repeated ICD-10 code {code}")
            rows[code] = description
    return sorted(rows.items())


def dcb():
    with open(os.path.join(SHARED, "data", "dcb", "dcb_2012.txt"), encoding="utf-8-sig") as f:
        lines = [line.rstrip("\r\n") for line in f]
    while lines and not lines[-1].strip():
        lines.pop()
    if len(lines) % 3:
        sys.exit("the DCB file is not made of three-line records")
    rows = {}
    for i in range(0, len(lines), 3):
        code, name, index = (part.strip() for part in lines[i:i + 3])
        if len(code) != 5 or not code.isdigit() or not name or index not in DCB_LISTS:
            sys.exit(f"bad DCB record at line {i + 1}: {lines[i:i + 3]}")
        if code in rows:
            sys.exit(f"repeated DCB code {code}")
        rows[code] = (name, DCB_LISTS[index])
    for code, name, lista in DCB_CURRENT:
        rows[code] = (name, lista)
    return [(code, name, lista, "N") for code, (name, lista) in sorted(rows.items())]


def main():
    os.makedirs(SEED, exist_ok=True)
    uf = states()
    write("UF", ["COD_UF", "SIG_UF", "NOM_UF"], uf)
    write("MUNICIPIO", ["COD_MUNICIPIO", "NOM_MUNICIPIO", "COD_UF"], municipalities({r[0] for r in uf}))
    write("CID10", ["COD_CID", "DES_CID"], icd10())
    write("DCB", ["COD_DCB", "DES_DCB", "COD_LISTA_SUBSTANCIA", "SIT_CANCELADO"], dcb())


if __name__ == "__main__":
    main()
