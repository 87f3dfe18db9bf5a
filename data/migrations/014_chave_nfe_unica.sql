-- One NF-e key is one note. The import looks the key up inside the transaction that writes the
-- note; the database refuses a second note of a key it already holds. A database that already
-- holds two notes of one key (written before this) keeps them, so the constraint is a trigger
-- rather than a unique index, and the start names them (app/Inicializacao.cpp).
CREATE INDEX IF NOT EXISTS IX_NOTA_FISCAL_ID_NFE ON NOTA_FISCAL (ID_NFE);
CREATE TRIGGER IF NOT EXISTS TR_NOTA_FISCAL_ID_NFE_INSERE BEFORE INSERT ON NOTA_FISCAL
WHEN ifnull(NEW.ID_NFE, '') <> '' AND EXISTS (SELECT 1 FROM NOTA_FISCAL WHERE ID_NFE = NEW.ID_NFE)
BEGIN
  SELECT RAISE(ABORT, 'UNIQUE constraint failed: NOTA_FISCAL.ID_NFE');
END;
CREATE TRIGGER IF NOT EXISTS TR_NOTA_FISCAL_ID_NFE_ALTERA BEFORE UPDATE OF ID_NFE ON NOTA_FISCAL
WHEN ifnull(NEW.ID_NFE, '') <> '' AND NEW.ID_NFE IS NOT OLD.ID_NFE
  AND EXISTS (SELECT 1 FROM NOTA_FISCAL WHERE ID_NFE = NEW.ID_NFE AND SEQ_NOTA_FISCAL <> OLD.SEQ_NOTA_FISCAL)
BEGIN
  SELECT RAISE(ABORT, 'UNIQUE constraint failed: NOTA_FISCAL.ID_NFE');
END;
