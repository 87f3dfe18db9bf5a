-- The loss type 9 came with the installed database misspelt ("Frabricante"); files installed so keep
-- showing it in the loss window and the reports. The installed text is mended; a description the
-- user rewrote is left as it is.
UPDATE TIPO_PERDA_PRODUTO SET DES_TIPO_PERDA_PRODUTO = 'Recolhimento do Fabricante'
WHERE SEQ_TIPO_PERDA_PRODUTO = 9 AND DES_TIPO_PERDA_PRODUTO = 'Recolhimento do Frabricante';
