-- The current stock of every product and batch in one pass over the ledger's primary key: within
-- each product and batch, max() over year and month picks the row of the latest month, whose
-- columns the view returns. A condition on SEQ_PRODUTO reaches the key inside the grouping.
DROP VIEW IF EXISTS vw_estoque_atual;

CREATE VIEW vw_estoque_atual AS
SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE
  FROM (SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE,
               max(NUM_ANO * 100 + NUM_MES) AS ULTIMO_MES
          FROM ESTOQUE
         GROUP BY SEQ_PRODUTO, NUM_LOTE);
