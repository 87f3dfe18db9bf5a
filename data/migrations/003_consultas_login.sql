-- The persons who log in (operators and technical responsibles) and the operators alone, with the
-- state of their municipality: the lists the start-up, the login and the user registers read.
CREATE VIEW vw_login AS
SELECT P.*, M.COD_UF
  FROM PESSOA P
  LEFT JOIN MUNICIPIO M ON M.COD_MUNICIPIO = P.COD_MUNICIPIO
 WHERE P.COD_CATEGORIA_PESSOA IN ('OPE', 'RET');

CREATE VIEW vw_Operador AS
SELECT P.*, M.COD_UF
  FROM PESSOA P
  LEFT JOIN MUNICIPIO M ON M.COD_MUNICIPIO = P.COD_MUNICIPIO
 WHERE P.COD_CATEGORIA_PESSOA = 'OPE';
