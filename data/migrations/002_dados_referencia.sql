-- Reference registers shipped with the program: states and municipalities (IBGE codes), ICD-10
-- codes without the dot, and the DCB substances with their control lists. A "-- seed: TABLE" line
-- loads data/seed/TABLE.tsv into TABLE at that point of the migration.
-- seed: UF
-- seed: MUNICIPIO
-- seed: CID10
-- seed: DCB
UPDATE DCB SET DAT_INCLUSAO = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime');
