/*
 * Error codes with their texts, the error report through the settable hook,
 * and the diagnostic lines through theirs. Without a hook a report only
 * makes the operation fail; Vistrel installs neither.
 */
#include "ELF_Internal.h"

#include <cstdarg>
#include <cstdio>

// Turns numeric error codes into fixed texts and passes errors and formatted diagnostic lines to
// two replaceable callbacks. The three report functions all end in _Deliver, which fills a report
// on its stack and calls the error hook directly, so nothing is queued or kept. Diagnostics skip
// that path and are formatted into a buffer of ELF_Module, the state shared with the code that
// loads files. A hook has to be set before the operation whose messages are wanted.
ELF_MODULE ELF_Module;

namespace {

// A text is found by its position, code minus 43, so new texts belong at the end; one inserted in
// the middle would shift the text of each later code.
const char* const _asText[] = {
    "Invalid ELF file handle",                                                           // 43
    "Recursion limit exceeded in ELF parser",                                            // 44
    "Symbol constant value data exceeds allocation size limit",                          // 45
    "DW_OP_implicit_value with data size greater than 8 bytes is not supported",         // 46
    "DW_OP_entry_value opcode encountered that does not specify an entry location",      // 47
    "symbol location description contains more parts than can be stored",               // 48
    "byte-unaligned symbol data pieces not yet supported",                               // 49
    "failed to parse location description element",                                     // 50
    "could not parse debug info for type unit",                                          // 51
    "could not parse debug info for compilation unit",                                   // 52
    "compilation unit with DWARF5 debug information detected - DWARF5 is not yet fully supported",  // 53
    "could not parse source file info for compilation unit",                             // 54
    "could not parse source line info for compilation unit",                             // 55
    "could not parse macro information",                                                 // 56
    "could not parse call frame info for compilation unit",                              // 57
    "could not initialize symbol name index",                                            // 58
    "evaluation of opcode 'DW_EXPR_EXPRESSION' not yet implemented",                     // 59
    "evaluation of opcode 'DW_EXPR_VAL_EXPRESSION' not yet implemented",                 // 60
    "unknown cfi register table value type",                                             // 61
    "a debug information entry (DIE) at a specific data section offset could not be parsed/generated",  // 62
    "file not tagged with ELF magic number",                                             // 63
    "not an executable ELF file",                                                        // 64
    "file class is ELF_CLASS_NONE",                                                      // 65
    "data encoding is ELF_DATA_NONE",                                                    // 66
    "header version number is not EV_CURRENT",                                           // 67
    "unsupported file version number",                                                   // 68
    "a maximum number of ELF files are already open",                                    // 69
    "file could not be opened for reading",                                              // 70
    "unexpected file size",                                                              // 71
    "parser is out of memory",                                                           // 72
    "error reading file data",                                                           // 73
    "failed to initialize libdwarf library",                                             // 74
};
const int _FirstCode = 43;
// With 32 texts the valid codes run from 43 to 74; the count follows the table by itself.
const int _NumCodes = (int)(sizeof(_asText) / sizeof(_asText[0]));

// The hook only borrows the report: the structure ends with this call, so a hook that wants to
// keep it must copy it.
void _Deliver(int Code, int Kind, const char* sArg0, const char* sArg1, const char* sMessage) {
  ELF_ERROR_HOOK* pfHook = ELF_Module.pfErrorHook;
  if (pfHook == nullptr) {
    return;
  }
  ELF_ERROR_REPORT r = {};
  r.Code = Code;
  r.Kind = Kind;
  // Arguments are packed without gaps: with sArg0 null and sArg1 given, sArg1 lands in asArg[0]
  // and NumArgs is 1.
  if (sArg0 != nullptr) {
    r.asArg[r.NumArgs++] = sArg0;
  }
  if (sArg1 != nullptr) {
    r.asArg[r.NumArgs++] = sArg1;
  }
  r.sMessage = sMessage;
  pfHook(&r);
}

}  // namespace

const char* ELF_GetErrorText(int Code) {
  // Code 70 reads entry 27, while 42 and 75 fall outside the table and get an empty string instead
  // of null.
  if (Code < _FirstCode || Code >= _FirstCode + _NumCodes) {
    return "";
  }
  return _asText[Code - _FirstCode];
}

void ELF_ReportError(int Code) {
  _Deliver(Code, ELF_REPORT_PLAIN, nullptr, nullptr, ELF_GetErrorText(Code));
}

void ELF_ReportErrorArgs(int Code, const char* sArg0, const char* sArg1) {
  _Deliver(Code, ELF_REPORT_ARGS, sArg0, sArg1, ELF_GetErrorText(Code));
}

// The number goes out as given and is not looked up in the table; the caller's text travels with
// it, and a null text becomes an empty one.
void ELF_ReportReaderError(int Number, const char* sMessage) {
  _Deliver(Number, ELF_REPORT_PLAIN, nullptr, nullptr, sMessage ? sMessage : "");
}

void ELF_Diagnostic(const char* sFormat, ...) {
  va_list ap;
  va_start(ap, sFormat);
  // The line is formatted even with no hook set and overwrites acText, where ELF_GetSourceFile may
  // have left a path it returned. Text that does not fit is cut off.
  std::vsnprintf(ELF_Module.acText, sizeof(ELF_Module.acText), sFormat, ap);
  va_end(ap);
  if (ELF_Module.pfDiagnosticHook != nullptr) {
    ELF_Module.pfDiagnosticHook(ELF_Module.acText);
  }
}

// There is one hook at a time: a new one replaces the last, and null turns the reports off.
void ELF_SetErrorHook(ELF_ERROR_HOOK* pfHook) {
  ELF_Module.pfErrorHook = pfHook;
}

void ELF_SetDiagnosticHook(ELF_DIAGNOSTIC_HOOK* pfHook) {
  ELF_Module.pfDiagnosticHook = pfHook;
}
