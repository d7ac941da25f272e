Select min(V01), max(V01), count(V01), sum(V01), avg(V01)  from ini_municipio.dbf
where
V01<> 99999999999999
