select a.COD, b.V01 from ini_municipio.dbf a, y.dbf b where a.COD = b.COD
