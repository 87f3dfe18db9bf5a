-- A note without items and an item without its note are kept: the user enters the missing items
-- or note again (the inconsistency list names a note without items, the repair's report the items
-- whose note was lost), and no start deletes them. The list of notes the start looked at for
-- deletion has no reader any more.
DROP TRIGGER IF EXISTS TG_NOTA_FISCAL_VERIFICAR_INCLUSAO;
DROP TRIGGER IF EXISTS TG_NOTA_FISCAL_VERIFICAR_CHAVE;
DROP TRIGGER IF EXISTS TG_NOTA_FISCAL_ITEM_VERIFICAR_EXCLUSAO;
DROP TRIGGER IF EXISTS TG_NOTA_FISCAL_ITEM_VERIFICAR_MUDANCA;
DROP TABLE IF EXISTS NOTA_FISCAL_VERIFICAR;
