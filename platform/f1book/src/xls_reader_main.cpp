// The workbook reader process: parses one file, away from the program.
#include "xls_parse.h"

#if defined(F1BOOK_SANITIZED_READER)
#define F1BOOK_TEXT(x) #x
#define F1BOOK_NUMBER_TEXT(x) F1BOOK_TEXT(x)
// A sanitized reader runs without a limit of its address space: the
// sanitizer ends it when its resident memory passes the reader's bound.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=" F1BOOK_NUMBER_TEXT(F1BOOK_READER_MEMORY_MIB);
}
extern "C" const char* __tsan_default_options()
{
    return "hard_rss_limit_mb=" F1BOOK_NUMBER_TEXT(F1BOOK_READER_MEMORY_MIB);
}
#endif

int main(int argc, char** argv) { return f1book::xlsReaderMain(argc, argv); }
