-- The DCB register of ANVISA's IN nº 462/2026 in place of the one of about 2012, with the control
-- lists of Portaria SVS/MS 344/98 Annex I as consolidated by RDC nº 1.036/2026 (the books select
-- their products by these lists). Codes the new register dropped stay, cancelled, for the products
-- that name them; products of a code the register moved follow it.
CREATE TEMP TABLE DCB_NOVO (
  COD_DCB TEXT PRIMARY KEY,
  DES_DCB TEXT,
  COD_LISTA_SUBSTANCIA TEXT,
  COD_CAS TEXT,
  SIT_CANCELADO TEXT
);
-- seed: DCB INTO DCB_NOVO
INSERT INTO DCB (COD_DCB, DES_DCB, COD_LISTA_SUBSTANCIA, COD_CAS, SIT_CANCELADO, DAT_INCLUSAO)
SELECT COD_DCB, DES_DCB, COD_LISTA_SUBSTANCIA, COD_CAS, SIT_CANCELADO, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')
  FROM DCB_NOVO WHERE 1
    ON CONFLICT (COD_DCB) DO UPDATE SET
       DES_DCB = excluded.DES_DCB,
       COD_LISTA_SUBSTANCIA = excluded.COD_LISTA_SUBSTANCIA,
       COD_CAS = excluded.COD_CAS,
       SIT_CANCELADO = excluded.SIT_CANCELADO,
       DAT_ALTERACAO = strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')
 WHERE DES_DCB IS NOT excluded.DES_DCB OR COD_LISTA_SUBSTANCIA IS NOT excluded.COD_LISTA_SUBSTANCIA
    OR COD_CAS IS NOT excluded.COD_CAS OR SIT_CANCELADO IS NOT excluded.SIT_CANCELADO;
DROP TABLE DCB_NOVO;

-- Butabarbital, teriflunomide and iron sucrose are filed under new codes.
UPDATE PRODUTO SET COD_DCB = '11096' WHERE COD_DCB = '07916';
UPDATE PRODUTO SET COD_DCB = '10627' WHERE COD_DCB = '08426';
UPDATE PRODUTO SET COD_DCB = '07848' WHERE COD_DCB = '09524';
