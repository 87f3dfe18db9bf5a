-- A transfer exit and a distributor's sale count on their exit date; while they counted on their
-- invoice date, the movement files selected them by it. SIT_DATA_NF = 'S' keeps a note on its
-- invoice date (frame/TiposMovimento.h): the ledger, the movement files and the accepted-period lock
-- all read it. Here the notes whose two dates differ while either lies inside the periods that
-- movement files were already built for are marked 'P': a file built by the invoice date carried
-- them, or they would now fall into a period already sent. The upgrade that follows makes them 'S'
-- when those files were built by the invoice date, and clears the mark otherwise
-- (maintenance/AtualizacaoBanco.cpp).
-- coluna: NOTA_FISCAL SIT_DATA_NF CHAR(1) COLLATE PTBR
-- The upgrade looks for the marks at every start: through this index, not the whole table.
CREATE INDEX IF NOT EXISTS IX_NOTA_FISCAL_DATA_NF_PENDENTE ON NOTA_FISCAL (SIT_DATA_NF) WHERE SIT_DATA_NF = 'P';
-- An empty text in a date column is no date (older and converted files hold some).
UPDATE NOTA_FISCAL SET DAT_OPERACAO = NULL WHERE trim(DAT_OPERACAO) = '';
UPDATE NOTA_FISCAL SET DAT_NF = NULL WHERE trim(DAT_NF) = '';
UPDATE NOTA_FISCAL SET SIT_DATA_NF = 'P'
WHERE SIT_DATA_NF IS NULL AND DAT_OPERACAO IS NOT NULL AND DAT_NF IS NOT NULL
  AND substr(DAT_OPERACAO, 1, 10) <> substr(DAT_NF, 1, 10)
  AND (COD_TIPO_OPERACAO_NF = 'SPT'
       OR (COD_TIPO_OPERACAO_NF = 'SPV' AND NUM_PESSOA IN (SELECT NUM_PESSOA FROM PESSOA
                                                          WHERE COD_CATEGORIA_PESSOA IN ('FIL', 'FOR'))))
  AND min(substr(DAT_OPERACAO, 1, 10), substr(DAT_NF, 1, 10))
      <= (SELECT substr(max(DAT_FIM_PERIODO), 1, 10) FROM TRANSMISSAO WHERE ifnull(TIP_TRANSMISSAO, 'M') = 'M');
