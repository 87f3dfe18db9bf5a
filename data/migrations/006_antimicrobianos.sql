-- The antimicrobial medicines the program ships as reference data: each substance joins the DCB
-- register under the list "--" when its code is missing, and each medicine joins the products
-- when no product has its registration yet. Rows already present are never changed, so the
-- migration can run again over a file that has them. The registration is put in its mask
-- 9.9999.9999.999-9 from its digits; the substance code is padded to five digits.
CREATE TEMP TABLE ANTIMICROBIANO (
  DES_PRODUTO TEXT, NUM_REG_MIN_SAUDE TEXT, DES_APRESENTACAO TEXT, COD_BARRA TEXT,
  SEQ_TIPO_PRODUTO INTEGER, COD_DCB INTEGER, DES_DCB TEXT, TIP_CLASSE_TERAPEUTICA TEXT,
  COD_UNIDADE_MEDIDA INTEGER, SIT_CANCELADO TEXT, DAT_INCLUSAO TEXT, DAT_ALTERACAO TEXT,
  SIT_RMNRA TEXT, SIT_RMNRB TEXT, SIT_BMPO TEXT
);
-- seed: ANTIMICROBIANO
CREATE TEMP TABLE ANTIMICROBIANO_MASCARA AS
SELECT rowid AS ORDEM, A.*,
       iif(A.COD_DCB IS NULL, NULL, printf('%05d', A.COD_DCB)) AS DCB5,
       substr(D, 1, 1)
         || iif(length(D) > 1, '.' || substr(D, 2, 4), '')
         || iif(length(D) > 5, '.' || substr(D, 6, 4), '')
         || iif(length(D) > 9, '.' || substr(D, 10, 3), '')
         || iif(length(D) > 12, '-' || substr(D, 13, 1), '') AS REGISTRO
  FROM (SELECT rowid, *, replace(replace(replace(replace(ifnull(NUM_REG_MIN_SAUDE, ''), '.', ''), '-', ''), '/', ''), ' ', '') AS D
          FROM temp.ANTIMICROBIANO) A;

INSERT INTO DCB (COD_DCB, DES_DCB, SIT_CANCELADO, COD_LISTA_SUBSTANCIA, DAT_INCLUSAO, DAT_ALTERACAO)
SELECT M.DCB5, M.DES_DCB, 'N', '--',
       strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')
  FROM temp.ANTIMICROBIANO_MASCARA M
 WHERE M.COD_DCB IS NOT NULL
   AND M.ORDEM = (SELECT min(X.ORDEM) FROM temp.ANTIMICROBIANO_MASCARA X WHERE X.DCB5 = M.DCB5)
   AND NOT EXISTS (SELECT 1 FROM DCB WHERE DCB.COD_DCB = M.DCB5);

INSERT INTO PRODUTO (NUM_REG_MIN_SAUDE, DES_PRODUTO, DES_APRESENTACAO, COD_BARRA, SEQ_TIPO_PRODUTO,
                     COD_UNIDADE_MEDIDA, TIP_CLASSE_TERAPEUTICA, COD_DCB, SIT_CANCELADO, DAT_INCLUSAO, DAT_ALTERACAO)
SELECT M.REGISTRO, M.DES_PRODUTO, M.DES_APRESENTACAO, M.COD_BARRA, M.SEQ_TIPO_PRODUTO,
       M.COD_UNIDADE_MEDIDA, ifnull(M.TIP_CLASSE_TERAPEUTICA, '1'), M.DCB5, 'N',
       strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')
  FROM temp.ANTIMICROBIANO_MASCARA M
 WHERE M.REGISTRO <> ''
   AND M.ORDEM = (SELECT min(X.ORDEM) FROM temp.ANTIMICROBIANO_MASCARA X WHERE X.REGISTRO = M.REGISTRO)
   AND NOT EXISTS (SELECT 1 FROM PRODUTO P WHERE P.NUM_REG_MIN_SAUDE = M.REGISTRO)
 ORDER BY M.ORDEM;

DROP TABLE temp.ANTIMICROBIANO_MASCARA;
DROP TABLE temp.ANTIMICROBIANO;
