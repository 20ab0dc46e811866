-- Generates a large PRODUTO for load and performance measurements.
--
-- The number of rows to create is written as the placeholder @ROWS@ below;
-- substitute it before running, e.g.
--   sed 's/@ROWS@/100000/' scripts/sql/bench_data.sql > /tmp/bench.sql
--   isql-fb -q -user SYSDBA -i /tmp/bench.sql /path/to/bench.fdb
--
-- The PRODUTO table must exist and be empty. scripts/bench loads it with
-- all its indexes in place, as a real catalogue has them; that is two to
-- three times slower than building them afterwards, but happens only once.
--
-- Products get CODIGO 1 .. ceil(N / 2) and each one exists in branches 1
-- and 2, so N rows are created in all (for an odd N the last product exists
-- in branch 1 only). Rows are inserted in primary key order. All values are
-- computed from the product number, so the data is the same on every run.
--
-- CODIGOBARRA: about 30% the placeholder '0000000000000', 10% NULL and the
-- rest valid EAN-13 codes with prefix 789, unique per product (the two
-- branches of a product share the code).

SET TERM ^ ;

EXECUTE BLOCK
AS
  DECLARE N_ROWS INTEGER = @ROWS@;
  DECLARE N_PRODUCTS INTEGER;
  DECLARE C INTEGER;
  DECLARE FILIAL INTEGER;
  DECLARE K INTEGER;
  DECLARE J INTEGER;
  DECLARE BASE BIGINT;
  DECLARE X BIGINT;
  DECLARE S INTEGER;
  DECLARE EAN VARCHAR(13);
  DECLARE BARRA VARCHAR(13);
  DECLARE NOME VARCHAR(80);
  DECLARE GRUPO INTEGER;
  DECLARE ST SMALLINT;
  DECLARE PRECOCOMPRA NUMERIC(18,3);
  DECLARE PRECOVENDA NUMERIC(18,3);
  DECLARE PRECOATACADO NUMERIC(18,3);
  DECLARE MARGEM INTEGER;
  DECLARE ESTMIN INTEGER;
  DECLARE ESTOQUE NUMERIC(18,3);
  DECLARE PESO NUMERIC(18,3);
  DECLARE ULTIMACOMPRA DATE;
  DECLARE NCM VARCHAR(10);
BEGIN
  N_PRODUCTS = (N_ROWS + 1) / 2;
  C = 1;
  WHILE (C <= N_PRODUCTS) DO
  BEGIN
    -- values shared by both branches of the product
    GRUPO = MOD(C, 10) + 1;
    NOME = DECODE(MOD(C, 20),
             0, 'PARAFUSO SEXTAVADO', 1, 'PORCA SEXTAVADA', 2, 'ARRUELA LISA',
             3, 'CHAVE COMBINADA', 4, 'ALICATE UNIVERSAL', 5, 'MARTELO DE UNHA',
             6, 'BROCA PARA CONCRETO', 7, 'DISCO DE CORTE', 8, 'FIO FLEXIVEL',
             9, 'TOMADA 2P+T', 10, 'LAMPADA LED', 11, 'DISJUNTOR',
             12, 'TUBO PVC', 13, 'JOELHO 90 SOLDAVEL', 14, 'REGISTRO DE GAVETA',
             15, 'TINTA ACRILICA', 16, 'PINCEL', 17, 'VASSOURA',
             18, 'CADEADO DE LATAO', 'DOBRADICA')
           || ' ' || DECODE(MOD(C / 20, 8),
             0, '1/4 POL', 1, '5/16 POL', 2, '3/8 POL', 3, '1/2 POL',
             4, '6MM', 5, '8MM', 6, '10MM', '25MM')
           || ' ' || DECODE(MOD(C / 160, 6),
             0, 'ZINCADO', 1, 'CROMADO', 2, 'INOX', 3, 'PRETO', 4, 'BRANCO', 'LATAO')
           || ' MOD ' || C;
    NCM = DECODE(MOD(C, 20),
             0, '7318.15.00', 1, '7318.16.00', 2, '7318.22.00', 3, '8204.11.00',
             4, '8203.20.10', 5, '8205.20.00', 6, '8207.19.00', 7, '6804.22.11',
             8, '8544.49.00', 9, '8536.69.90', 10, '8539.52.00', 11, '8536.20.00',
             12, '3917.23.00', 13, '3917.40.90', 14, '8481.80.99', 15, '3209.10.10',
             16, '9603.40.90', 17, '9603.10.00', 18, '8301.10.00', '8302.10.00');
    ST = IIF(SUBSTRING(NCM FROM 1 FOR 2) IN ('82', '85', '32', '68', '73', '83'), 1, 0);
    PRECOCOMPRA = (50 + MOD(C * 7919, 49950)) / 100.000;
    MARGEM = 35 + MOD(C * 13, 9) * 5;
    ESTMIN = CASE WHEN PRECOCOMPRA < 5 THEN 50 WHEN PRECOCOMPRA < 20 THEN 12
                  WHEN PRECOCOMPRA < 100 THEN 4 ELSE 2 END;
    PESO = (10 + MOD(C * 31, 5000)) / 1000.000;

    -- EAN-13: 789 + 9 digits (a bijection of C modulo 10^9) + check digit
    -- (weights 1,3,1,3,... from the left over the first 12 digits)
    BASE = 789000000000 + MOD(CAST(C AS BIGINT) * 7654321, 1000000000);
    X = BASE;
    S = 0;
    J = 12;
    WHILE (J > 0) DO
    BEGIN
      S = S + MOD(X, 10) * IIF(MOD(J, 2) = 0, 3, 1);
      X = X / 10;
      J = J - 1;
    END
    EAN = BASE || MOD(10 - MOD(S, 10), 10);

    FILIAL = 1;
    WHILE (FILIAL <= 2 AND (FILIAL = 1 OR C * 2 <= N_ROWS)) DO
    BEGIN
      K = MOD(C * 7 + IIF(FILIAL = 2 AND MOD(C, 13) = 0, 3, 0), 10);
      BARRA = CASE WHEN K < 3 THEN '0000000000000' WHEN K = 3 THEN NULL ELSE EAN END;
      PRECOVENDA = CEILING(PRECOCOMPRA * (100 + MARGEM) / 100) - 0.10
                   + IIF(FILIAL = 2 AND MOD(C, 6) = 0, 1, 0);
      PRECOATACADO = ROUND(PRECOVENDA * 0.92, 2);
      ESTOQUE = MOD(C * 17 + FILIAL * 29, ESTMIN * 5 + 1);
      ULTIMACOMPRA = DATE '2021-01-04' + MOD(C * 37 + FILIAL * 3, 1400);

      INSERT INTO PRODUTO (
        CODIGO, FILIAL, REFERENCIA, CODIGOBARRA, NOME, COMPLEMENTO, TIPO,
        ESTOQUEMINIMO, ESTOQUEMAXIMO, EMBALAGEM, ULTIMAVENDA, ULTIMACOMPRA,
        ESTOQUEFISICO, SALDO, SITUACAO, PESOLIQUIDO, PESOBRUTO,
        CLASSIFICACAOFISCAL, SITUACAOTRIBUTARIA, IPI, ICMS, ICMSSUBSTRIBUTARIA,
        REDUCAOICMS, PRECOVENDA, PRECOATACADO, PRECOCOMPRA, PERCENTUALLUCRO,
        PERCENTUALCOMISSAO, VALORCOMISSAO, CUSTOMEDIO, LINHA, SUBGRUPO, GRUPO,
        MODELO, VOLUME, LOTEECONOMICO, FOTOAMPLIADA, ENDERECO, BASESUBSTITUICAO,
        TIPOPRODUTO, PRECOTABELA, DATAULTIMOPRECOVENDA, REFERENCIAFORNECEDOR,
        CPVOUTROS, CPVADMINISTRACAO, CPVFEDERAL, CPVICMS, PRECOPROMOCIONAL,
        QUANTIDADEETIQUETA, PERCENTUALDESCONTOMAXIMO, PRECOFORNECEDOR,
        OBSERVACAO, IMPRESSORADOS, AGRUPAITEM, ALTURAMINIMA, ALTURAMAXIMA,
        LARGURAMINIMA, LARGURAMAXIMA, INCIDESERVICO, CLASSIFICACAOFISCALPIS,
        BASECALCULOPIS, PERCENTUALBASECALCULOPIS, CLASSIFICACAOFISCALCOFINS,
        BASECALCULOCOFINS, PERCENTUALBASECALCULOCOFINS, TIPOTRIBUTACAO,
        DATAVALIDADE, PERCENTUALLUCROATACADO, ORIGEMPRODUTO, CFOP,
        ICMSSUBSTRIBUTARIAFORAESTADO, CSOSN, EIXO, FOTO, CFOPFORAESTADO, NCM,
        VALORTRIBUTOS)
      VALUES (
        :C,
        :FILIAL,
        'R' || LPAD(:C, 8, '0'),
        :BARRA,
        :NOME,
        DECODE(MOD(:C, 5), 0, 'EMBALAGEM INDIVIDUAL', 1, 'CAIXA COM 100',
               2, 'PACOTE COM 10', 3, 'CARTELA', 'GRANEL'),
        DECODE(MOD(:C, 7), 0, 'CX', 1, 'PC', 2, 'KG', 3, 'M', 'UN'),
        :ESTMIN,
        :ESTMIN * 5,
        DECODE(MOD(:C, 4), 0, 1, 1, 6, 2, 12, 50),
        :ULTIMACOMPRA + MOD(:C * 11 + :FILIAL, 90),
        :ULTIMACOMPRA,
        :ESTOQUE,
        IIF(MOD(:C + :FILIAL, 5) = 0 AND :ESTOQUE >= 1, :ESTOQUE - 1, :ESTOQUE),
        IIF(MOD(:C, 23) = 0, 'I', 'A'),
        :PESO,
        ROUND(:PESO * 1.08, 3),
        CAST(REPLACE(SUBSTRING(:NCM FROM 1 FOR 5), '.', '') AS INTEGER),
        IIF(:ST = 1, '060', '000'),
        MOD(:C, 4) * 5,
        18,
        IIF(:ST = 1, 37 + MOD(:C, 3) * 3, 0),
        IIF(MOD(:C, 11) = 0, 33.33, 0),
        :PRECOVENDA,
        :PRECOATACADO,
        :PRECOCOMPRA,
        ROUND((:PRECOVENDA / :PRECOCOMPRA - 1) * 100, 2),
        2 + MOD(:C, 3),
        ROUND(:PRECOVENDA * (2 + MOD(:C, 3)) / 100, 2),
        ROUND(:PRECOCOMPRA * (97 + MOD(:C + :FILIAL, 7)) / 100, 2),
        MOD(:C, 5) + 1,
        MOD(:C, 40) + 1,
        :GRUPO,
        DECODE(MOD(:C, 3), 0, 'P', 1, 'M', 'G'),
        1 + IIF(MOD(:C, 50) = 0, 1, 0),
        :ESTMIN * 2,
        IIF(MOD(:C, 4) = 0, 'S', 'N'),
        (:GRUPO + 1) * 100 + MOD(:C * 3 + :FILIAL * 7, 60) + 1,
        IIF(:ST = 1, ROUND(:PRECOCOMPRA * 1.4, 2), 0),
        IIF(MOD(:C, 97) = 0, 7, 0),
        :PRECOVENDA,
        :ULTIMACOMPRA - MOD(:C, 30),
        ASCII_CHAR(65 + MOD(:C * 7, 26)) || ASCII_CHAR(65 + MOD(:C * 11, 26))
          || '-' || (10000 + MOD(:C * 7919, 89999)),
        2,
        8,
        9.25,
        IIF(:ST = 1, 0, 18),
        IIF(MOD(:C, 9) = 0, ROUND(:PRECOVENDA * 0.90, 1) - 0.01, 0),
        IIF(MOD(:C, 7) IN (2, 3), 0, 1),
        5 + MOD(:C, 3) * 5,
        ROUND(:PRECOCOMPRA * 0.95, 2),
        DECODE(MOD(:C, 4), 0, 'Conferir a quantidade no recebimento.',
               1, 'Produto com garantia de 90 dias.',
               2, 'Reposicao semanal pelo fornecedor ' || MOD(:C, 40),
               'Vender somente em embalagem fechada.'),
        0,
        IIF(MOD(:C, 7) IN (2, 3), 'N', 'S'),
        0,
        0,
        IIF(MOD(:C, 7) = 3, 0.1, 0),
        IIF(MOD(:C, 7) = 3, 100, 0),
        'N',
        1,
        100,
        1.65,
        1,
        100,
        7.6,
        IIF(:ST = 1, 'SUBST.TRIB', 'TRIBUTADO'),
        :ULTIMACOMPRA + IIF(MOD(:C, 20) = 15, 730, 3650),
        ROUND((:PRECOATACADO / :PRECOCOMPRA - 1) * 100, 2),
        IIF(MOD(:C, 8) = 0, '2', '0'),
        IIF(:ST = 1, '5405', '5102'),
        IIF(:ST = 1, ROUND((137 + MOD(:C, 3) * 3) * 88 / 82 - 100, 2), 0),
        IIF(:ST = 1, '500', '102'),
        ASCII_CHAR(65 + MOD(:C, 6)) || (MOD(:C, 5) + 1),
        'C:\GESTAO\FOTOS\' || :C || '.JPG',
        IIF(:ST = 1, '6404', '6102'),
        :NCM,
        ROUND(:PRECOVENDA * IIF(MOD(:C, 8) = 0, 38.07, 31.45) / 100, 2));

      FILIAL = FILIAL + 1;
    END
    C = C + 1;
  END
END^

SET TERM ; ^

COMMIT;
