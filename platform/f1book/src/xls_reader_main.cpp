// The workbook reader process: parses one file, away from the program.
#include "xls_parse.h"

int main(int argc, char** argv) { return f1book::xlsReaderMain(argc, argv); }
