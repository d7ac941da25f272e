select COD, NOME, V01 from ini_municipio.dbf where NOME like 'S%' order by V01 desc
