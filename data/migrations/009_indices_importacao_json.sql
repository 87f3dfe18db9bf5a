-- The look-ups of the JSON sales import, made once per sale of a month's file: the note a sale was
-- written to (by the other system's id, only imported notes have one) and the registered person of
-- a prescriber or buyer (by name and document; the category alone leaves every client to read).
CREATE INDEX IF NOT EXISTS IX_NOTA_FISCAL_ID_ORIGEM ON NOTA_FISCAL (ID_ORIGEM, NUM_PESSOA)
  WHERE ID_ORIGEM IS NOT NULL;
CREATE INDEX IF NOT EXISTS IX_PESSOA_NOME_DOCUMENTO ON PESSOA (NOM_PESSOA, NUM_DOCUMENTO);
