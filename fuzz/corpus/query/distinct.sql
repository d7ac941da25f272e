select distinct COD from y.dbf where V01 > 1 and V01 < 100.5 group by COD
