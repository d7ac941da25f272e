#!/usr/bin/perl
# Prints every cell of the first sheet of an .xls file as
# "row<TAB>column<TAB>value" (1-based), using Spreadsheet::ParseExcel.
use strict;
use warnings;
use Spreadsheet::ParseExcel;

my $parser = Spreadsheet::ParseExcel->new;
my $book = $parser->parse($ARGV[0]) or die $parser->error(), "\n";
my ($sheet) = $book->worksheets();
binmode STDOUT, ':encoding(UTF-8)';
my ($rmin, $rmax) = $sheet->row_range();
my ($cmin, $cmax) = $sheet->col_range();
for my $r ($rmin .. $rmax) {
    for my $c ($cmin .. $cmax) {
        my $cell = $sheet->get_cell($r, $c) or next;
        my $v = $cell->type() eq 'Numeric' ? $cell->unformatted() : $cell->value();
        next unless defined $v && $v ne '';
        print join("\t", $r + 1, $c + 1, $v), "\n";
    }
}
