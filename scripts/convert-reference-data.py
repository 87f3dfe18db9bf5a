#!/usr/bin/env python3
"""Converts the public reference registers into the program's seed files (data/seed/*.tsv).

Sources, relative to the repository root:
  ../shared/data/ibge/estados.kelvins.csv     states: IBGE code, letters, name (UTF-8, ",")
  ../shared/data/ibge/municipios.kelvins.csv  municipalities with 7-digit IBGE codes (UTF-8, ",")
      both from kelvins/municipios-brasileiros (MIT licence, see LICENSE.kelvins.txt there)
  ../shared/data/cid10/CID-10-SUBCATEGORIAS.CSV  ICD-10 in Portuguese, DATASUS 2008 (ISO-8859-1, ";")
  ../shared/data/dcb/dcb_in462_2026.tsv       DCB register as consolidated by ANVISA's IN nº 462 of
                                              23/07/2026 (code, name, CAS; UTF-8, tab separated)
  ../shared/data/dcb/dcb_2012.txt             the DCB register of about 2012 (three-line records),
                                              read only for the few codes the 2026 register dropped
  ../shared/data/portaria344/portaria344_anexo1_rdc1036_2026.tsv
                                              Portaria SVS/MS 344/98, Annex I, as consolidated by
                                              RDC nº 1.036/2026 (DOU 13/07/2026): substance, list
  ../shared/data/portaria344/dcb2012_vs_rdc1036.tsv
                                              every 2012 DCB code (substance, salt or ester) with its
                                              list under RDC nº 1.036/2026

Control lists of the DCB rows: the list the substance (or the substance a salt or ester belongs to)
is on in Annex I. Substances only on lists E or F (not dispensable) and the antiretrovirals of the
revoked list C4 get none; a substance on B1 and D2 gets B1.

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

# Control-list index of the 2012 DCB file (0: no control list).
DCB_2012_INDEXES = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "13", "14", "15", "16", "18"}

# Lists a product can be dispensed under (LISTA_SUBSTANCIA), in order of preference.
DISPENSABLE = ["A1", "A2", "A3", "B1", "B2", "C1", "C2", "C3", "C5", "D1", "D2"]

# 2012 codes that name another substance in the 2026 register: their 2012 list does not carry over.
CHANGED_MEANING = {"03675", "09600", "09422"}

# 2012 codes the 2026 register files under another code (the same substance).
MOVED = {"07916": "11096", "08426": "10627", "09524": "07848"}

# Salt and ester words of DCB names ("cloridrato de X", "X sódico").
SALT = r"[a-zà-ú-]+(?: [a-zà-ú-]+)?"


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


def plain(text):
    """Lower case without accents, single blanks: how names are matched."""
    import unicodedata
    text = unicodedata.normalize("NFD", text.strip().lower())
    return " ".join("".join(c for c in text if not unicodedata.combining(c)).split())


def read_tsv(*path):
    with open(os.path.join(SHARED, "data", *path), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def dispensable_list(lists):
    """The list a product is kept under, from a set of Annex I lists; None when not dispensable."""
    for code in DISPENSABLE:
        if code in lists:
            return code
    return None


def dcb():
    import re
    register = {}
    for r in read_tsv("dcb", "dcb_in462_2026.tsv"):
        code = r["cod_dcb"].strip()
        if len(code) != 5 or not code.isdigit() or not r["name"].strip() or code in register:
            sys.exit(f"bad DCB row: {r}")
        register[code] = (r["name"].strip().upper(), r["cas_if_known"].strip() or None)
    if len(register) != 12736:
        sys.exit(f"expected 12,736 DCB codes, found {len(register)}")

    lists = {}
    # Codes of 2012 with their current list (substances, salts and esters).
    for r in read_tsv("portaria344", "dcb2012_vs_rdc1036.tsv"):
        if r["dcb_code"] not in CHANGED_MEANING and r["list_rdc1036_2026"]:
            for code in {r["dcb_code"], MOVED.get(r["dcb_code"], r["dcb_code"])}:
                lists.setdefault(code, set()).update(r["list_rdc1036_2026"].split(","))
    # The substances of Annex I, by their 2012 code or by name (with a synonym in brackets or after
    # "ou") in the 2026 register, and their salts and esters named after them there.
    by_name = {}
    for code, (name, _) in register.items():
        by_name.setdefault(plain(name), []).append(code)
    annex = read_tsv("portaria344", "portaria344_anexo1_rdc1036_2026.tsv")
    plain_names = {code: plain(name) for code, (name, _) in register.items()}
    for r in annex:
        names = {plain(n) for n in re.split(r" \(| ou |/", r["substance_name"].rstrip(")"))}
        found = {code for n in names for code in by_name.get(n, [])}
        known = r["dcb_code_if_known"]
        if known and known not in CHANGED_MEANING:
            found.add(known)
            found.add(MOVED.get(known, known))
        names |= {plain_names[c] for c in found if c in register}
        salt = re.compile("^(?:" + SALT + " de )?(?:" + "|".join(re.escape(n) for n in names) + ")(?: " + SALT + ")?$")
        for code, name in plain_names.items():
            if any(n in name for n in names) and salt.match(name):
                found.add(code)
        for code in found:
            lists.setdefault(code, set()).add(r["list"])

    rows = []
    for code, (name, cas) in sorted(register.items()):
        rows.append((code, name, dispensable_list(lists.get(code, ())), cas, "N"))

    # Codes the 2026 register dropped stay for the products that name them, cancelled, with the list
    # their substance has now.
    with open(os.path.join(SHARED, "data", "dcb", "dcb_2012.txt"), encoding="utf-8-sig") as f:
        lines = [line.rstrip("\r\n") for line in f]
    while lines and not lines[-1].strip():
        lines.pop()
    if len(lines) % 3:
        sys.exit("the 2012 DCB file is not made of three-line records")
    for i in range(0, len(lines), 3):
        code, name, index = (part.strip() for part in lines[i:i + 3])
        if len(code) != 5 or not code.isdigit() or not name or index not in DCB_2012_INDEXES:
            sys.exit(f"bad 2012 DCB record at line {i + 1}: {lines[i:i + 3]}")
        if code not in register:
            rows.append((code, name, dispensable_list(lists.get(code, ())), None, "S"))
    return sorted(rows)


def main():
    os.makedirs(SEED, exist_ok=True)
    uf = states()
    write("UF", ["COD_UF", "SIG_UF", "NOM_UF"], uf)
    write("MUNICIPIO", ["COD_MUNICIPIO", "NOM_MUNICIPIO", "COD_UF"], municipalities({r[0] for r in uf}))
    write("CID10", ["COD_CID", "DES_CID"], icd10())
    write("DCB", ["COD_DCB", "DES_DCB", "COD_LISTA_SUBSTANCIA", "COD_CAS", "SIT_CANCELADO"], dcb())


if __name__ == "__main__":
    main()
