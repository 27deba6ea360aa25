// The naming rule and the name authority: see names.hpp and README.md ("Names").
#include "names.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace quendel::gen {
namespace {

// C++ keywords (C++20's too, so that generated code stays valid there) and alternative tokens.
constexpr std::array<const char*, 92> keywords = {
    "alignas",       "alignof",     "and",
    "and_eq",        "asm",         "auto",
    "bitand",        "bitor",       "bool",
    "break",         "case",        "catch",
    "char",          "char16_t",    "char32_t",
    "char8_t",       "class",       "co_await",
    "co_return",     "co_yield",    "compl",
    "concept",       "const",       "const_cast",
    "consteval",     "constexpr",   "constinit",
    "continue",      "decltype",    "default",
    "delete",        "do",          "double",
    "dynamic_cast",  "else",        "enum",
    "explicit",      "export",      "extern",
    "false",         "float",       "for",
    "friend",        "goto",        "if",
    "inline",        "int",         "long",
    "mutable",       "namespace",   "new",
    "noexcept",      "not",         "not_eq",
    "nullptr",       "operator",    "or",
    "or_eq",         "private",     "protected",
    "public",        "register",    "reinterpret_cast",
    "requires",      "return",      "short",
    "signed",        "sizeof",      "static",
    "static_assert", "static_cast", "struct",
    "switch",        "template",    "this",
    "thread_local",  "throw",       "true",
    "try",           "typedef",     "typeid",
    "typename",      "union",       "unsigned",
    "using",         "virtual",     "void",
    "volatile",      "wchar_t",     "while",
    "xor",           "xor_eq"};

// The namespaces generated code names, which a name of its own would hide.
constexpr std::array<const char*, 3> namespaces = {"quendel", "std", "xercesc"};

// The macros that the headers generated code includes define (quendel's, Xerces-C's, the
// standard library's and the C library's they bring in), under -std=c++17 and -std=gnu++17 (where
// linux and unix are macros) with GCC and Clang, less those starting with '_' (never made by the
// naming rule). Listed from `-dM -E` of those includes; the generator_reserved_macros test checks
// that the list still covers them.
// clang-format off
constexpr const char* macros[] = {
    "ADJ_ESTERROR", "ADJ_FREQUENCY", "ADJ_MAXERROR", "ADJ_MICRO", "ADJ_NANO", "ADJ_OFFSET",
    "ADJ_OFFSET_SINGLESHOT", "ADJ_OFFSET_SS_READ", "ADJ_SETOFFSET", "ADJ_STATUS", "ADJ_TAI",
    "ADJ_TICK", "ADJ_TIMECONST", "ATOMIC_BOOL_LOCK_FREE", "ATOMIC_CHAR16_T_LOCK_FREE",
    "ATOMIC_CHAR32_T_LOCK_FREE", "ATOMIC_CHAR_LOCK_FREE", "ATOMIC_FLAG_INIT",
    "ATOMIC_INT_LOCK_FREE", "ATOMIC_LLONG_LOCK_FREE", "ATOMIC_LONG_LOCK_FREE",
    "ATOMIC_POINTER_LOCK_FREE", "ATOMIC_SHORT_LOCK_FREE", "ATOMIC_VAR_INIT",
    "ATOMIC_WCHAR_T_LOCK_FREE", "BIG_ENDIAN", "BUFSIZ", "BYTE_ORDER", "CALC_EXPANDED_FORM",
    "CAT2_RAW_NUMERIC", "CAT2_SEP_NIL", "CAT2_SEP_PERIOD", "CAT2_SEP_UNDERSCORE",
    "CAT3_RAW_NUMERIC", "CAT3_RAW_NUMERIC_SEP_UNDERSCORE", "CAT3_SEP_NIL", "CAT3_SEP_PERIOD",
    "CAT3_SEP_UNDERSCORE", "CDOM_EXPORT", "CLOCKS_PER_SEC", "CLOCK_BOOTTIME",
    "CLOCK_BOOTTIME_ALARM", "CLOCK_MONOTONIC", "CLOCK_MONOTONIC_COARSE", "CLOCK_MONOTONIC_RAW",
    "CLOCK_PROCESS_CPUTIME_ID", "CLOCK_REALTIME", "CLOCK_REALTIME_ALARM", "CLOCK_REALTIME_COARSE",
    "CLOCK_TAI", "CLOCK_THREAD_CPUTIME_ID", "CLONE_CHILD_CLEARTID", "CLONE_CHILD_SETTID",
    "CLONE_DETACHED", "CLONE_FILES", "CLONE_FS", "CLONE_IO", "CLONE_NEWCGROUP", "CLONE_NEWIPC",
    "CLONE_NEWNET", "CLONE_NEWNS", "CLONE_NEWPID", "CLONE_NEWTIME", "CLONE_NEWUSER", "CLONE_NEWUTS",
    "CLONE_PARENT", "CLONE_PARENT_SETTID", "CLONE_PIDFD", "CLONE_PTRACE", "CLONE_SETTLS",
    "CLONE_SIGHAND", "CLONE_SYSVSEM", "CLONE_THREAD", "CLONE_UNTRACED", "CLONE_VFORK", "CLONE_VM",
    "CPU_ALLOC", "CPU_ALLOC_SIZE", "CPU_AND", "CPU_AND_S", "CPU_CLR", "CPU_CLR_S", "CPU_COUNT",
    "CPU_COUNT_S", "CPU_EQUAL", "CPU_EQUAL_S", "CPU_FREE", "CPU_ISSET", "CPU_ISSET_S", "CPU_OR",
    "CPU_OR_S", "CPU_SET", "CPU_SETSIZE", "CPU_SET_S", "CPU_XOR", "CPU_XOR_S", "CPU_ZERO",
    "CPU_ZERO_S", "CSIGNAL", "DEPRECATED_DOM_EXPORT", "E2BIG", "EACCES", "EADDRINUSE",
    "EADDRNOTAVAIL", "EADV", "EAFNOSUPPORT", "EAGAIN", "EALREADY", "EBADE", "EBADF", "EBADFD",
    "EBADMSG", "EBADR", "EBADRQC", "EBADSLT", "EBFONT", "EBUSY", "ECANCELED", "ECHILD", "ECHRNG",
    "ECOMM", "ECONNABORTED", "ECONNREFUSED", "ECONNRESET", "EDEADLK", "EDEADLOCK", "EDESTADDRREQ",
    "EDOM", "EDOTDOT", "EDQUOT", "EEXIST", "EFAULT", "EFBIG", "EHOSTDOWN", "EHOSTUNREACH",
    "EHWPOISON", "EIDRM", "EILSEQ", "EINPROGRESS", "EINTR", "EINVAL", "EIO", "EISCONN", "EISDIR",
    "EISNAM", "EKEYEXPIRED", "EKEYREJECTED", "EKEYREVOKED", "EL2HLT", "EL2NSYNC", "EL3HLT",
    "EL3RST", "ELIBACC", "ELIBBAD", "ELIBEXEC", "ELIBMAX", "ELIBSCN", "ELNRNG", "ELOOP",
    "EMEDIUMTYPE", "EMFILE", "EMLINK", "EMSGSIZE", "EMULTIHOP", "ENAMETOOLONG", "ENAVAIL",
    "ENETDOWN", "ENETRESET", "ENETUNREACH", "ENFILE", "ENOANO", "ENOBUFS", "ENOCSI", "ENODATA",
    "ENODEV", "ENOENT", "ENOEXEC", "ENOKEY", "ENOLCK", "ENOLINK", "ENOMEDIUM", "ENOMEM", "ENOMSG",
    "ENONET", "ENOPKG", "ENOPROTOOPT", "ENOSPC", "ENOSR", "ENOSTR", "ENOSYS", "ENOTBLK", "ENOTCONN",
    "ENOTDIR", "ENOTEMPTY", "ENOTNAM", "ENOTRECOVERABLE", "ENOTSOCK", "ENOTSUP", "ENOTTY",
    "ENOTUNIQ", "ENXIO", "EOF", "EOPNOTSUPP", "EOVERFLOW", "EOWNERDEAD", "EPERM", "EPFNOSUPPORT",
    "EPIPE", "EPROTO", "EPROTONOSUPPORT", "EPROTOTYPE", "ERANGE", "EREMCHG", "EREMOTE", "EREMOTEIO",
    "ERESTART", "ERFKILL", "EROFS", "ESHUTDOWN", "ESOCKTNOSUPPORT", "ESPIPE", "ESRCH", "ESRMNT",
    "ESTALE", "ESTRPIPE", "ETIME", "ETIMEDOUT", "ETOOMANYREFS", "ETXTBSY", "EUCLEAN", "EUNATCH",
    "EUSERS", "EWOULDBLOCK", "EXDEV", "EXFULL", "EXIT_FAILURE", "EXIT_SUCCESS", "FD_CLR",
    "FD_ISSET", "FD_SET", "FD_SETSIZE", "FD_ZERO", "FILENAME_MAX", "FOPEN_MAX", "GET_DIRECT_MM",
    "GET_INDIRECT_MM", "GET_OWNER_DOCUMENT", "GetDOMNamedNodeMapMemoryManager",
    "GetDOMNodeMemoryManager", "INT16_C", "INT16_MAX", "INT16_MIN", "INT16_WIDTH", "INT32_C",
    "INT32_MAX", "INT32_MIN", "INT32_WIDTH", "INT64_C", "INT64_MAX", "INT64_MIN", "INT64_WIDTH",
    "INT8_C", "INT8_MAX", "INT8_MIN", "INT8_WIDTH", "INTMAX_C", "INTMAX_MAX", "INTMAX_MIN",
    "INTMAX_WIDTH", "INTPTR_MAX", "INTPTR_MIN", "INTPTR_WIDTH", "INT_FAST16_MAX", "INT_FAST16_MIN",
    "INT_FAST16_WIDTH", "INT_FAST32_MAX", "INT_FAST32_MIN", "INT_FAST32_WIDTH", "INT_FAST64_MAX",
    "INT_FAST64_MIN", "INT_FAST64_WIDTH", "INT_FAST8_MAX", "INT_FAST8_MIN", "INT_FAST8_WIDTH",
    "INT_LEAST16_MAX", "INT_LEAST16_MIN", "INT_LEAST16_WIDTH", "INT_LEAST32_MAX", "INT_LEAST32_MIN",
    "INT_LEAST32_WIDTH", "INT_LEAST64_MAX", "INT_LEAST64_MIN", "INT_LEAST64_WIDTH",
    "INT_LEAST8_MAX", "INT_LEAST8_MIN", "INT_LEAST8_WIDTH", "INVK_CAT2_RAW_NUMERIC",
    "INVK_CAT2_SEP_PERIOD", "INVK_CAT2_SEP_UNDERSCORE", "INVK_CAT2_STR_SEP_NIL",
    "INVK_CAT3_RAW_NUMERIC", "INVK_CAT3_RAW_NUMERIC_SEP_UNDERSCORE", "INVK_CAT3_SEP_NIL",
    "INVK_CAT3_SEP_PERIOD", "INVK_CAT3_SEP_UNDERSCORE", "LC_ADDRESS", "LC_ADDRESS_MASK", "LC_ALL",
    "LC_ALL_MASK", "LC_COLLATE", "LC_COLLATE_MASK", "LC_CTYPE", "LC_CTYPE_MASK", "LC_GLOBAL_LOCALE",
    "LC_IDENTIFICATION", "LC_IDENTIFICATION_MASK", "LC_MEASUREMENT", "LC_MEASUREMENT_MASK",
    "LC_MESSAGES", "LC_MESSAGES_MASK", "LC_MONETARY", "LC_MONETARY_MASK", "LC_NAME", "LC_NAME_MASK",
    "LC_NUMERIC", "LC_NUMERIC_MASK", "LC_PAPER", "LC_PAPER_MASK", "LC_TELEPHONE",
    "LC_TELEPHONE_MASK", "LC_TIME", "LC_TIME_MASK", "LITTLE_ENDIAN", "L_ctermid", "L_cuserid",
    "L_tmpnam", "MB_CUR_MAX", "MOD_CLKA", "MOD_CLKB", "MOD_ESTERROR", "MOD_FREQUENCY",
    "MOD_MAXERROR", "MOD_MICRO", "MOD_NANO", "MOD_OFFSET", "MOD_STATUS", "MOD_TAI", "MOD_TIMECONST",
    "MULTIPLY", "MakeXMLException", "NFDBITS", "NULL", "PARSERS_EXPORT", "PDP_ENDIAN", "PRIX16",
    "PRIX32", "PRIX64", "PRIX8", "PRIXFAST16", "PRIXFAST32", "PRIXFAST64", "PRIXFAST8",
    "PRIXLEAST16", "PRIXLEAST32", "PRIXLEAST64", "PRIXLEAST8", "PRIXMAX", "PRIXPTR", "PRId16",
    "PRId32", "PRId64", "PRId8", "PRIdFAST16", "PRIdFAST32", "PRIdFAST64", "PRIdFAST8",
    "PRIdLEAST16", "PRIdLEAST32", "PRIdLEAST64", "PRIdLEAST8", "PRIdMAX", "PRIdPTR", "PRIi16",
    "PRIi32", "PRIi64", "PRIi8", "PRIiFAST16", "PRIiFAST32", "PRIiFAST64", "PRIiFAST8",
    "PRIiLEAST16", "PRIiLEAST32", "PRIiLEAST64", "PRIiLEAST8", "PRIiMAX", "PRIiPTR", "PRIo16",
    "PRIo32", "PRIo64", "PRIo8", "PRIoFAST16", "PRIoFAST32", "PRIoFAST64", "PRIoFAST8",
    "PRIoLEAST16", "PRIoLEAST32", "PRIoLEAST64", "PRIoLEAST8", "PRIoMAX", "PRIoPTR", "PRIu16",
    "PRIu32", "PRIu64", "PRIu8", "PRIuFAST16", "PRIuFAST32", "PRIuFAST64", "PRIuFAST8",
    "PRIuLEAST16", "PRIuLEAST32", "PRIuLEAST64", "PRIuLEAST8", "PRIuMAX", "PRIuPTR", "PRIx16",
    "PRIx32", "PRIx64", "PRIx8", "PRIxFAST16", "PRIxFAST32", "PRIxFAST64", "PRIxFAST8",
    "PRIxLEAST16", "PRIxLEAST32", "PRIxLEAST64", "PRIxLEAST8", "PRIxMAX", "PRIxPTR",
    "PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP", "PTHREAD_ATTR_NO_SIGMASK_NP",
    "PTHREAD_BARRIER_SERIAL_THREAD", "PTHREAD_CANCELED", "PTHREAD_CANCEL_ASYNCHRONOUS",
    "PTHREAD_CANCEL_DEFERRED", "PTHREAD_CANCEL_DISABLE", "PTHREAD_CANCEL_ENABLE",
    "PTHREAD_COND_INITIALIZER", "PTHREAD_CREATE_DETACHED", "PTHREAD_CREATE_JOINABLE",
    "PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP", "PTHREAD_EXPLICIT_SCHED", "PTHREAD_INHERIT_SCHED",
    "PTHREAD_MUTEX_INITIALIZER", "PTHREAD_ONCE_INIT", "PTHREAD_PROCESS_PRIVATE",
    "PTHREAD_PROCESS_SHARED", "PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP",
    "PTHREAD_RWLOCK_INITIALIZER", "PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP",
    "PTHREAD_SCOPE_PROCESS", "PTHREAD_SCOPE_SYSTEM", "PTHREAD_STACK_MIN", "PTRDIFF_MAX",
    "PTRDIFF_MIN", "PTRDIFF_WIDTH", "P_tmpdir", "QUENDEL_API", "QUENDEL_LOCAL", "QUENDEL_VERSION",
    "QUENDEL_VERSION_MAJOR", "QUENDEL_VERSION_MINOR", "QUENDEL_VERSION_PATCH", "RAND_MAX",
    "RENAME_EXCHANGE", "RENAME_NOREPLACE", "RENAME_WHITEOUT", "SAX2_EXPORT", "SAX_EXPORT",
    "SCHED_BATCH", "SCHED_DEADLINE", "SCHED_FIFO", "SCHED_IDLE", "SCHED_ISO", "SCHED_OTHER",
    "SCHED_RESET_ON_FORK", "SCHED_RR", "SCNd16", "SCNd32", "SCNd64", "SCNd8", "SCNdFAST16",
    "SCNdFAST32", "SCNdFAST64", "SCNdFAST8", "SCNdLEAST16", "SCNdLEAST32", "SCNdLEAST64",
    "SCNdLEAST8", "SCNdMAX", "SCNdPTR", "SCNi16", "SCNi32", "SCNi64", "SCNi8", "SCNiFAST16",
    "SCNiFAST32", "SCNiFAST64", "SCNiFAST8", "SCNiLEAST16", "SCNiLEAST32", "SCNiLEAST64",
    "SCNiLEAST8", "SCNiMAX", "SCNiPTR", "SCNo16", "SCNo32", "SCNo64", "SCNo8", "SCNoFAST16",
    "SCNoFAST32", "SCNoFAST64", "SCNoFAST8", "SCNoLEAST16", "SCNoLEAST32", "SCNoLEAST64",
    "SCNoLEAST8", "SCNoMAX", "SCNoPTR", "SCNu16", "SCNu32", "SCNu64", "SCNu8", "SCNuFAST16",
    "SCNuFAST32", "SCNuFAST64", "SCNuFAST8", "SCNuLEAST16", "SCNuLEAST32", "SCNuLEAST64",
    "SCNuLEAST8", "SCNuMAX", "SCNuPTR", "SCNx16", "SCNx32", "SCNx64", "SCNx8", "SCNxFAST16",
    "SCNxFAST32", "SCNxFAST64", "SCNxFAST8", "SCNxLEAST16", "SCNxLEAST32", "SCNxLEAST64",
    "SCNxLEAST8", "SCNxMAX", "SCNxPTR", "SEEK_CUR", "SEEK_DATA", "SEEK_END", "SEEK_HOLE",
    "SEEK_SET", "SIG_ATOMIC_MAX", "SIG_ATOMIC_MIN", "SIG_ATOMIC_WIDTH", "SIZE_MAX", "SIZE_WIDTH",
    "STA_CLK", "STA_CLOCKERR", "STA_DEL", "STA_FLL", "STA_FREQHOLD", "STA_INS", "STA_MODE",
    "STA_NANO", "STA_PLL", "STA_PPSERROR", "STA_PPSFREQ", "STA_PPSJITTER", "STA_PPSSIGNAL",
    "STA_PPSTIME", "STA_PPSWANDER", "STA_RONLY", "STA_UNSYNC", "TIMER_ABSTIME", "TIME_UTC",
    "TMP_MAX", "ThrowXML", "ThrowXML1", "ThrowXML2", "ThrowXML3", "ThrowXML4", "ThrowXMLwithMemMgr",
    "ThrowXMLwithMemMgr1", "ThrowXMLwithMemMgr2", "ThrowXMLwithMemMgr3", "ThrowXMLwithMemMgr4",
    "UINT16_C", "UINT16_MAX", "UINT16_WIDTH", "UINT32_C", "UINT32_MAX", "UINT32_WIDTH", "UINT64_C",
    "UINT64_MAX", "UINT64_WIDTH", "UINT8_C", "UINT8_MAX", "UINT8_WIDTH", "UINTMAX_C", "UINTMAX_MAX",
    "UINTMAX_WIDTH", "UINTPTR_MAX", "UINTPTR_WIDTH", "UINT_FAST16_MAX", "UINT_FAST16_WIDTH",
    "UINT_FAST32_MAX", "UINT_FAST32_WIDTH", "UINT_FAST64_MAX", "UINT_FAST64_WIDTH",
    "UINT_FAST8_MAX", "UINT_FAST8_WIDTH", "UINT_LEAST16_MAX", "UINT_LEAST16_WIDTH",
    "UINT_LEAST32_MAX", "UINT_LEAST32_WIDTH", "UINT_LEAST64_MAX", "UINT_LEAST64_WIDTH",
    "UINT_LEAST8_MAX", "UINT_LEAST8_WIDTH", "VALIDATORS_EXPORT", "WCHAR_MAX", "WCHAR_MIN",
    "WCHAR_WIDTH", "WCONTINUED", "WEOF", "WEXITED", "WEXITSTATUS", "WIFCONTINUED", "WIFEXITED",
    "WIFSIGNALED", "WIFSTOPPED", "WINT_MAX", "WINT_MIN", "WINT_WIDTH", "WNOHANG", "WNOWAIT",
    "WSTOPPED", "WSTOPSIG", "WTERMSIG", "WUNTRACED", "XERCESC_INCLUDE_GUARD_ABSTRACTVECTOROF_HPP",
    "XERCESC_INCLUDE_GUARD_ARRAYINDEXOUTOFBOUNDSEXCEPTION_HPP",
    "XERCESC_INCLUDE_GUARD_DOMATTR_HPP", "XERCESC_INCLUDE_GUARD_DOMDOCUMENTRANGE_HPP",
    "XERCESC_INCLUDE_GUARD_DOMDOCUMENTTRAVERSAL_HPP",
    "XERCESC_INCLUDE_GUARD_DOMDOCUMENT_HPP", "XERCESC_INCLUDE_GUARD_DOMELEMENT_HPP",
    "XERCESC_INCLUDE_GUARD_DOMERROR_HPP", "XERCESC_INCLUDE_GUARD_DOMNAMEDNODEMAP_HPP",
    "XERCESC_INCLUDE_GUARD_DOMNODEFILTER_HPP", "XERCESC_INCLUDE_GUARD_DOMNODE_HPP",
    "XERCESC_INCLUDE_GUARD_DOMXPATHEVALUATOR_HPP", "XERCESC_INCLUDE_GUARD_DOMXPATHRESULT_HPP",
    "XERCESC_INCLUDE_GUARD_ERRHEADER_XMLExcepts", "XERCESC_INCLUDE_GUARD_MEMORYMANAGER_HPP",
    "XERCESC_INCLUDE_GUARD_PANICHANDLER_HPP", "XERCESC_INCLUDE_GUARD_PLATFORMUTILS_HPP",
    "XERCESC_INCLUDE_GUARD_XERCESDEFS_HPP", "XERCESC_INCLUDE_GUARD_XERCESVERSION_HPP",
    "XERCESC_INCLUDE_GUARD_XMEMORY_HPP", "XERCESC_INCLUDE_GUARD_XMLBUFFER_HPP",
    "XERCESC_INCLUDE_GUARD_XMLENUMERATOR_HPP", "XERCESC_INCLUDE_GUARD_XMLERRORREPORTER_HPP",
    "XERCESC_INCLUDE_GUARD_XMLEXCEPTION_HPP", "XERCESC_INCLUDE_GUARD_XMLFILEMGR_HPP",
    "XERCESC_INCLUDE_GUARD_XMLMUTEXMGR_HPP", "XERCESC_INCLUDE_GUARD_XMLSTRING_HPP",
    "XERCESC_INCLUDE_GUARD_XMLUNI_HPP", "XERCES_AUTOCONF", "XERCES_AUTOCONFIG_CONFIG_HPP",
    "XERCES_CPP_NAMESPACE", "XERCES_CPP_NAMESPACE_BEGIN", "XERCES_CPP_NAMESPACE_END",
    "XERCES_CPP_NAMESPACE_QUALIFIER", "XERCES_CPP_NAMESPACE_USE", "XERCES_FULLVERSIONDOT",
    "XERCES_FULLVERSIONNUM", "XERCES_FULLVERSIONSTR", "XERCES_GRAMMAR_SERIALIZATION_LEVEL",
    "XERCES_HAS_CPP_NAMESPACE", "XERCES_HAVE_CSTDINT", "XERCES_HAVE_INTTYPES_H",
    "XERCES_HAVE_STDINT_H", "XERCES_HAVE_SYS_TYPES_H", "XERCES_Invalid_File_Handle",
    "XERCES_LSTRSUPPORT", "XERCES_NEW_IOSTREAMS", "XERCES_PLATFORM_EXPORT",
    "XERCES_PLATFORM_IMPORT", "XERCES_PRODUCT", "XERCES_S16BIT_INT", "XERCES_S32BIT_INT",
    "XERCES_S64BIT_INT", "XERCES_SIZE_MAX", "XERCES_SIZE_T", "XERCES_SSIZE_MAX", "XERCES_SSIZE_T",
    "XERCES_STD_NAMESPACE", "XERCES_STD_QUALIFIER", "XERCES_TEMPLATE_EXTERN", "XERCES_U16BIT_INT",
    "XERCES_U32BIT_INT", "XERCES_U64BIT_INT", "XERCES_USING_STD", "XERCES_VERSIONSTR",
    "XERCES_VERSION_MAJOR", "XERCES_VERSION_MINOR", "XERCES_VERSION_REVISION", "XERCES_XMLCH_T",
    "XINCLUDE_EXPORT", "XMLPARSER_EXPORT", "XMLStrL", "XMLUTIL_EXPORT", "Xerces_DLLVersionStr",
    "alloca", "assert", "assert_perror", "be16toh", "be32toh", "be64toh", "errno", "htobe16",
    "htobe32", "htobe64", "htole16", "htole32", "htole64", "le16toh", "le32toh", "le64toh", "linux",
    "offsetof", "pthread_cleanup_pop", "pthread_cleanup_pop_restore_np", "pthread_cleanup_push",
    "pthread_cleanup_push_defer_np", "sched_priority", "stderr", "stdin", "stdout", "strdupa",
    "strndupa", "unix", "va_arg", "va_copy", "va_end", "va_start",
};
// clang-format on

bool isIdentifierChar(char c) {
  // The ranges are spelled out for ASCII so that the answer doesn't depend on the locale, as that
  // of isalnum would. A digit passes here even in first place; identifier deals with a leading
  // digit afterwards.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A template because the word lists are of two kinds, std::array and a plain array. The comparison
// is exact and case-sensitive, so "Class" is free while "class" is listed.
template <class List>
bool listed(const List& list, const std::string& name) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](const char* word) { return name == word; });
}

}  // namespace

// Tells whether a name is unusable in any scope. A leading '_' before a lower-case letter or a
// digit passes, since such a name is reserved at global scope only; isUsableNamespace and
// globalName handle that case.
bool isReserved(const std::string& name) {
  // C++ reserves a double underscore anywhere in a name, not just at its start.
  if (name.find("__") != std::string::npos) return true;
  if (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z') return true;
  return listed(keywords, name) || listed(namespaces, name) || listed(macros, name);
}

// Gathers the three word lists for callers that want to see them. The two underscore rules of
// isReserved are patterns, not words, so this list alone doesn't decide whether a name is
// reserved.
std::vector<std::string> reservedWords() {
  std::vector<std::string> words(std::begin(keywords), std::end(keywords));
  words.insert(words.end(), std::begin(namespaces), std::end(namespaces));
  words.insert(words.end(), std::begin(macros), std::end(macros));
  std::sort(words.begin(), words.end());
  // std::unique drops adjacent equals only, so the sort has to come first.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// Turns an XML name into a C++ identifier that isReserved rejects no longer: "first-name" gives
// "first_name", "2nd" gives "_2nd", "class" gives "class_", or "Class" with upperFirst. Different
// names can meet ("a-b" and "a.b" both give "a_b"), so callers pass the result through
// NameScope::claim. Applying it again with the same upperFirst changes nothing, which
// isUsableNamespace relies on.
std::string identifier(const std::string& xmlName, bool upperFirst) {
  std::string name;
  for (std::size_t i = 0; i < xmlName.size(); ++i) {
    // char may be signed, in which case a UTF-8 byte would be negative and the comparison with
    // 0x80 would fail.
    const unsigned char c = static_cast<unsigned char>(xmlName[i]);
    if (c >= 0x80) {
      // One '_' for a whole UTF-8 sequence.
      while (i + 1 < xmlName.size() && (static_cast<unsigned char>(xmlName[i + 1]) & 0xC0) == 0x80)
        ++i;
      name += '_';
    } else {
      // '-' and '.', which XML names allow and C++ doesn't, become '_' here.
      name += isIdentifierChar(static_cast<char>(c)) ? static_cast<char>(c) : '_';
    }
  }
  // From here on name[0] exists, which the tests below read without checking.
  if (name.empty()) name = "_";
  // The '_' takes first place, so upperFirst has no effect on such a name: "3d" is "_3d" either
  // way.
  if (name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
  // Done before the reserved test, as a capital can make a listed word: "eOF" becomes "EOF", then
  // "EOF_".
  if (upperFirst && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  // The implementation's names: a run of underscores becomes one, a leading underscore before a
  // capital gets an 'x' before it.
  for (std::size_t at; (at = name.find("__")) != std::string::npos;) name.erase(at, 1);
  // Has to follow the collapsing of underscores: "--Foo" is "__Foo", then "_Foo", and only then
  // matches here to become "x_Foo".
  if (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z') name.insert(0, "x");
  // The underscore rules are already met, so only a listed word gets this far. No listed word ends
  // in '_', so the suffix neither makes a double underscore nor another listed word.
  if (isReserved(name)) name += '_';
  return name;
}

// Every class's member scope starts with these names, so an element called "element" becomes the
// member "element2" and doesn't hide the local the generated body uses. A new local or parameter
// in generated bodies has to be added here too.
const std::set<std::string>& generatedLocals() {
  // Methods of generated classes, and the locals and parameters of their bodies.
  static const std::set<std::string> locals = {
      "writeToDOM",      "read",   "write", "startsAt", "element",     "members", "other",
      "parent",          "next",   "seen",  "start",    "alternative", "present", "index",
      "attribute",       "ns",     "group", "writeAt",  "written",     "found",   "codecs",
      "attributesEqual", "wrapped"};
  return locals;
}

// Gives base itself when it is free, otherwise the first free one of base2, base3 and so on, and
// records it as taken. With "item" and "item2" claimed, another "item" gets "item3". The result
// depends on the order of the claims, so reordering callers renames generated code.
std::string NameScope::claim(const std::string& base) {
  std::string name = base;
  // insert both tests and claims: its second is false when the name was already there. Counting
  // starts at 2 because the plain name is the first.
  for (int n = 2; !taken_.insert(name).second; ++n) name = base + std::to_string(n);
  return name;
}

// Follows the first item down through groups and choices to the element that content starts with.
// It returns the name as the schema has it, not as C++, so callers put it through identifier.
std::string firstElementName(const Model& model, const std::vector<Item>& items) {
  if (items.empty()) return "empty";
  const Item& item = items.front();
  switch (item.kind) {
    case Item::Kind::Element:
      return item.name.local;
    case Item::Kind::Any:
      return "any";
    case Item::Kind::Group:
      return firstElementName(model, model.classes[item.groupClass].items);
    case Item::Kind::Choice: {
      // front() needs a choice with at least one alternative; a choice without any must not reach
      // the naming pass.
      const Alternative& a = item.alternatives.front();
      return a.isElement ? a.name.local
                         : firstElementName(model, model.classes[a.groupClass].items);
    }
  }
  return "group";
}

namespace {

// The name a member is made from, before it is made unique in its class.
std::string memberBase(const Model& model, const Class& owner, const Item& item) {
  // The result may equal another member's; nameDeclarations makes it unique by claiming it in the
  // class's scope.
  switch (item.kind) {
    case Item::Kind::Element:
      return identifier(item.name.local, false);
    case Item::Kind::Any:
      return "any";
    case Item::Kind::Group:
      // The inner call cleans the element name, the outer one what joining the suffix may spoil: a
      // first element named with a single non-ASCII letter gives "_", then "_Group", which is
      // reserved, and so "x_Group". An ordinary "line" gives "lineGroup".
      return identifier(
          identifier(firstElementName(model, model.classes[item.groupClass].items), false) +
              "Group",
          false);
    case Item::Kind::Choice: {
      // Tested before the single-item rule, so a choice standing for one element declaration is
      // named after that element even when it is all its class holds.
      if (!item.memberHint.empty()) return identifier(item.memberHint, false);
      // The whole content of its class is the class's content; otherwise the choice is named
      // after its first alternative and the others are "other".
      if (owner.items.size() == 1) return "content";
      const Alternative& a = item.alternatives.front();
      const std::string first =
          a.isElement ? a.name.local : firstElementName(model, model.classes[a.groupClass].items);
      // A choice starting with "price" gives "priceOrOther". As with groups, the outer call
      // repairs what the suffix may make reserved.
      return identifier(identifier(first, false) + "OrOther", false);
    }
  }
  return "member";
}

// The names the anonymous namespace of a source declares for its tables, and the document
// function families.
const std::set<std::string>& sourceNamespaces() {
  // Seeds both the class scope of nameDeclarations and TableNamer's scope_. The two have to start
  // alike: TableNamer claims the class names again and ignores the result, which holds only if
  // none of them is already taken there.
  static const std::set<std::string> names = {"uri", "xml", "declared", "choices", "allMembers"};
  return names;
}

}  // namespace

// Names classes, then members, document functions and streaming names, each step avoiding names
// the earlier ones settled. It needs each root's streams filled in beforehand and has to run
// before nameTables, which builds on these names. Run it once per model, as a group's comment is
// wrapped around its former text.
void nameDeclarations(Model& model) {
  // Each unit names its own: its classes are in a namespace of their own, and its names must be
  // those a run on its own schema gives.
  for (std::size_t unit = 0; unit < model.units.size(); ++unit) {
    // Named types first, so that anonymous types and groups never take their names; then the
    // rest in the order they were made.
    NameScope classes(sourceNamespaces());
    // Capitalising can make two types meet: "address" and "Address" are distinct in a schema, and
    // the later one in the model becomes "Address2".
    for (Class& c : model.classes)
      if (c.unit == unit && !c.typeName.local.empty())
        c.name = classes.claim(identifier(c.typeName.local, true));
    for (Class& c : model.classes) {
      if (c.unit != unit || !c.typeName.local.empty()) continue;
      if (c.isGroup) {
        // The owner's name is read here, so an anonymous owner has to come before its groups in
        // Model::classes; a named one got its name in the loop above. Owner "Order" with hint
        // "item" gives "OrderItemGroup". The outer identifier merges underscores that meet at the
        // join, as in "Foo_" and "_2nd".
        c.name = classes.claim(
            identifier(model.classes[c.owner].name + identifier(c.nameHint, true) + "Group", true));
        c.comment = "a group of members of " + model.classes[c.owner].name + " starting with <" +
                    c.nameHint + "> (" + c.comment + ")";
      } else {
        c.name = classes.claim(identifier(c.nameHint, true));
      }
    }
    // Members: attributes first, then elements, each unique in its class and unlike any class
    // of the unit (which it would hide inside the class).
    std::set<std::string> taken = generatedLocals();
    // With a class Address in the unit, a member made from an attribute "Address" becomes
    // "Address2". This is why all classes of the unit are named before the first member is.
    for (const Class& c : model.classes)
      if (c.unit == unit) taken.insert(c.name);
    for (Class& c : model.classes) {
      if (c.unit != unit) continue;
      // Each class starts from its own copy of the taken names, so the same member name can be
      // used in several classes and numbering starts afresh.
      NameScope members(taken);
      // An attribute and an element may share a name in XML; being claimed first, the attribute
      // keeps "id" and the element becomes "id2".
      for (Attribute& a : c.attributes) a.member = members.claim(identifier(a.name.local, false));
      // The members the generator adds are claimed after the schema's attributes, so an attribute
      // that is itself called "anyAttribute" keeps its name and the wildcard's member is numbered
      // instead. The same holds for "value" on the next line.
      if (c.anyAttribute) c.anyAttributeMember = members.claim("anyAttribute");
      if (c.content == Class::Content::Simple) c.valueMember = members.claim("value");
      for (Item& item : c.items) item.member = members.claim(memberBase(model, c, item));
      // Claimed after the items, so an element called "memberOrder" keeps the plain name.
      if (c.content == Class::Content::All && !c.items.empty())
        c.orderMember = members.claim("memberOrder");
      if (c.mixed) c.textMember = members.claim("text");
      // A wrapper adds nothing to the class it derives from and so uses that class's member. Being
      // the last claim, this one can't change the name of a member the schema asks for.
      if (!c.isGroup && !c.isFamily && c.wraps == none && !c.anyAttribute)
        c.schemaLocationsMember = members.claim("schemaLocations");
    }
    // Document functions: parseN, readN, writeN, serialiseN, parseNFile, serialiseNFile, none
    // of them a class's name.
    NameScope roots;
    // N has a scope apart from the classes because it appears only behind a prefix: an element
    // "order" and a type "Order" may both be "Order", giving parseOrder and the class Order.
    for (Root& root : model.roots) {
      if (root.unit != unit) continue;
      const std::string base = identifier(root.element.local, true);
      // When any of the four prefixed names is a class's, N itself is numbered, not the one
      // function, so the functions of a root keep the same N. Elements "order" and "Order" give
      // "Order" and "Order2" from this claim alone.
      std::string name = roots.claim(base);
      for (int n = 2; classes.taken("parse" + name) || classes.taken("read" + name) ||
                      classes.taken("write" + name) || classes.taken("serialise" + name);
           ++n)
        name = roots.claim(base + std::to_string(n));
      root.name = name;
    }
    // Streaming: streamNM and the class NMWriter for the repeated member m of root n, unique
    // among the unit's classes and each other.
    for (Root& root : model.roots) {
      if (root.unit != unit) continue;
      for (Root::Stream& stream : root.streams) {
        // From the element's name: the class may be another unit's, whose members are named
        // after this unit's.
        const Item& item = model.classes[root.type.index].items[stream.item];
        // Root "Orders" with repeated element "order" gives streamOrdersOrder and
        // OrdersOrderWriter. The two are claimed separately, so one may carry a number and the
        // other not.
        const std::string both = root.name + identifier(item.name.local, true);
        stream.function = classes.claim(identifier("stream" + both, false));
        stream.writer = classes.claim(identifier(both + "Writer", true));
      }
    }
  }
}

namespace {

// The tables of one unit's source, named in the order the source's bodies use them.
class TableNamer {
 public:
  // Fills scope_ with every name nameDeclarations gave this unit, so that the helpers named later
  // avoid them. Results of claim are dropped because those names are already unique; without that
  // earlier pass, empty names would be claimed here. The reference to the unit means Model::units
  // must not grow while this object lives.
  TableNamer(Model& model, std::size_t unit)
      : model_(model), unit_(model.units[unit]), unitIndex_(unit) {
    for (const Class& c : model_.classes)
      if (c.unit == unitIndex_) scope_.claim(c.name);
    for (const Root& r : model_.roots)
      if (r.unit == unitIndex_)
        for (const char* family : {"parse", "read", "write", "serialise"})
          scope_.claim(family + r.name);
    for (const Root& r : model_.roots)
      if (r.unit == unitIndex_)
        for (const Root::Stream& stream : r.streams) {
          scope_.claim(stream.function);
          scope_.claim(stream.writer);
        }
  }

  // Names the XML constants first, then goes through the classes in definition order. Predicates
  // are numbered and helpers listed in the order of first use, so the order of the calls here
  // decides the order of declarations in the generated source.
  void run() {
    nameXml();
    for (std::size_t i = 0; i < model_.classes.size(); ++i) {
      Class& c = model_.classes[i];
      if (c.unit != unitIndex_) continue;
      if (c.isGroup) {
        // A group is read at a cursor, so telling whether it starts there needs a predicate for
        // each wildcard in its first set.
        for (FirstTest& test : c.firstSet)
          if (test.isWildcard) predicate(test.wildcard);
      } else if (c.anyAttribute) {
        predicate(*c.anyAttribute);
      }
      readItems(i);
    }
  }

 private:
  // Gives each distinct pair of namespace and local name one constant. The same local name in two
  // namespaces needs two, so "id" and then "id2".
  void addName(const QName& name) {
    if (names_.count(name)) return;
    // Skipped for a name in no namespace, which therefore refers to no URI constant.
    if (!name.ns.empty()) addNamespace(name.ns);
    names_.insert(name);
    unit_.xmlNames.emplace_back(name, xml_.claim(identifier(name.local, false)));
  }
  // The number is the position in the list, with the target namespace counted: target first and
  // then another gives "target", "ns2"; another first gives "ns1", "target", and the next is
  // "ns3". Positions never repeat, so no scope is needed to keep these names unique.
  void addNamespace(const std::string& n) {
    if (n.empty() || uris_.count(n)) return;
    uris_.insert(n);
    // Named apart from the element and attribute names: uri::target, uri::ns2, ...
    unit_.uris.emplace_back(
        n, n == unit_.targetNamespace ? "target" : "ns" + std::to_string(unit_.uris.size() + 1));
  }
  // Root elements come first, then each class's attributes before its items. Changing this order
  // changes which of two equal local names gets the number.
  void nameXml() {
    for (const Root& root : model_.roots)
      if (root.unit == unitIndex_) addName(root.element);
    for (const Class& c : model_.classes) {
      if (c.unit != unitIndex_) continue;
      for (const Attribute& a : c.attributes) addName(a.name);
      for (const Item& item : c.items) {
        if (item.kind == Item::Kind::Element) addName(item.name);
        for (const Alternative& a : item.alternatives) {
          // The alternatives of a family are told apart by xsi:type, so the type names on the next
          // line are wanted and the element names are not.
          if (a.isElement && !c.isFamily) addName(a.name);
          if (a.xsiType) addName(*a.xsiType);
        }
      }
    }
    // A namespace a wildcard excludes may belong to no named element or attribute, so it is added
    // here. Doing this after all the names keeps the wildcards from shifting the numbers of the
    // namespaces those names use.
    for (const Class& c : model_.classes)
      if (c.unit == unitIndex_)
        for (const Item& item : c.items)
          if (item.kind == Item::Kind::Any && item.wildcard.kind == Wildcard::Kind::Not)
            for (const std::string& n : item.wildcard.namespaces) addNamespace(n);
    for (const Class& c : model_.classes)
      if (c.unit == unitIndex_ && c.anyAttribute && c.anyAttribute->kind == Wildcard::Kind::Not)
        for (const std::string& n : c.anyAttribute->namespaces) addNamespace(n);
  }

  // The predicate of `w`, one per namespace constraint.
  void predicate(Wildcard& w) {
    // Such a wildcard accepts every namespace, so there is nothing to test and its predicate stays
    // none.
    if (w.kind == Wildcard::Kind::Any) return;
    for (std::size_t i = 0; i < unit_.predicates.size(); ++i) {
      const Wildcard& other = unit_.predicates[i].wildcard;
      // The constraint found again shares the existing function. The namespace lists are compared
      // element by element, in order.
      if (other.kind == w.kind && other.namespaces == w.namespaces) {
        w.predicate = i;
        return;
      }
    }
    // Set before the wildcard is copied into the list, so that the copy carries its own index too.
    // Indices start at 0 and names at 1: the first predicate is index 0 and inWildcard1.
    w.predicate = unit_.predicates.size();
    unit_.predicates.push_back(
        {scope_.claim("inWildcard" + std::to_string(unit_.predicates.size() + 1)), w});
    unit_.helpers.push_back({Helper::Kind::Predicate, w.predicate, 0});
  }
  // The wildcards of the first set of a group, as the reader's test that it may be empty sees
  // them.
  void firstSet(std::size_t group) {
    // May run several times for one group: predicate finds the entry made before and stores the
    // same index again.
    for (FirstTest& test : model_.classes[group].firstSet)
      if (test.isWildcard) predicate(test.wildcard);
  }

  // Names what reading the items of one class needs: choice tables, choosers and wildcard
  // predicates. It takes the index, not the class, because a chooser's Helper entry records it.
  void readItems(std::size_t index) {
    Class& c = model_.classes[index];
    if (c.isFamily) return;  // read by xsi:type, not by a chooser
    for (std::size_t k = 0; k < c.items.size(); ++k) {
      Item& item = c.items[k];
      switch (item.kind) {
        case Item::Kind::Element:
          break;
        case Item::Kind::Any:
          predicate(item.wildcard);
          break;
        case Item::Kind::Group:
          // Holds for a group that repeats and must occur, such as 2 to 5 times or 1 to unbounded;
          // one that occurs exactly once, or may occur zero times, adds no predicates here.
          if (item.occurs.max > 1 && item.occurs.min > 0) firstSet(item.groupClass);
          break;
        case Item::Kind::Choice:
          if (item.simpleChoice) {
            // These tables are in a namespace of their own in the source, so they have their own
            // scope and may share a name with a class or helper.
            item.choiceTable = choices_.claim(c.name + "_" + item.member);
          } else {
            // Joining with '_' can be ambiguous: class "A_b" with member "c" and class "A" with
            // member "b_c" both give "chooseA_b_c", and claim numbers the second.
            item.chooser = scope_.claim("choose" + c.name + "_" + item.member);
            unit_.helpers.push_back({Helper::Kind::Chooser, index, k});
            // Comes out true whenever the choice must occur at least once (1 to 1, 2 to 5) and
            // false when it may be absent (0 to 1, 0 to unbounded).
            const bool needsEmpty =
                item.occurs.max == 1 ? item.occurs.min != 0 : item.occurs.min > 0;
            // As the reader looks for the first alternative that may be empty.
            if (needsEmpty) {
              // With alternatives element a, group B, group C that may be empty, and group D, the
              // predicates of B and C are named and the walk ends before D. The first set is
              // handled before the mayBeEmpty test so that C is included. mayBeEmpty must already
              // be decided by the analysis.
              for (const Alternative& a : item.alternatives) {
                if (a.isElement) continue;
                firstSet(a.groupClass);
                if (model_.classes[a.groupClass].mayBeEmpty) break;
              }
            }
          }
          break;
      }
    }
  }

  Model& model_;
  // The entry of model_.units being filled; its lists are appended to and never cleared here.
  Unit& unit_;
  std::size_t unitIndex_;
  // The names declared directly in the source: classes, functions and helpers. Its initialiser
  // runs before the constructor's body, so the table namespaces are taken before the first claim.
  NameScope scope_{sourceNamespaces()};
  // Scopes of the xml and choices namespaces, which can't clash with each other or with scope_.
  NameScope xml_, choices_;
  // The lookup sides of unit_.xmlNames and unit_.uris, which are vectors to keep the order of
  // first use. Each set has to be updated together with its vector, or a constant would be
  // declared twice.
  std::set<QName> names_;
  std::set<std::string> uris_;
};

}  // namespace

// Accepts a namespace such as "a::b" when each part already is what identifier would make of it.
// "a::class" and "std" fail because identifier would append '_', and "a:b" because the single
// colon would become '_'.
bool isUsableNamespace(const std::string& ns) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = ns.find("::", start);
    const std::string part =
        ns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty part covers the empty string, a leading "::" and a trailing one. After a trailing
    // "::", start equals the length, for which substr gives an empty string and doesn't throw.
    if (part.empty() || identifier(part, false) != part) return false;
    // A name at global scope that begins with '_' is the implementation's.
    if (start == 0 && part[0] == '_') return false;
    if (end == std::string::npos) return true;
    start = end + 2;
  }
}

namespace {

// A namespace at global scope may not begin with '_' (a leading digit's): "ns" goes before it.
std::string globalName(const std::string& name) { return name[0] == '_' ? "ns" + name : name; }

}  // namespace

// Picks the last segment of the URI that isn't just a version number: one ending in the segments
// "Orders" and "v1.2" gives "orders". When no segment serves, as with an empty URI, the stem names
// the namespace.
std::string namespaceFor(const std::string& uri, const std::string& stem) {
  std::vector<std::string> segments;
  std::string current;
  for (char c : uri) {
    if (c == '/' || c == ':' || c == '#' || c == '?') {
      // Separators in a row, such as "://", would otherwise leave empty segments.
      if (!current.empty()) segments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last segment has no separator after it, so the loop hasn't stored it.
  if (!current.empty()) segments.push_back(current);
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    const std::string& s = *it;
    // Skips a segment made up only of digits, dots and the letter v, like "2" or "v1.2"; "v2beta"
    // has other letters and is used.
    if (s.find_first_not_of("0123456789.vV") == std::string::npos) continue;
    // Lower-cased, then made an identifier by the naming rule (per character, UTF-8 included).
    std::string id;
    // Lower-casing comes before identifier because it can make a keyword: "Class" becomes "class"
    // and then "class_". A segment "3D" becomes "3d", "_3d" and finally "ns_3d".
    for (char c : s) id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return globalName(identifier(id, false));
  }
  // The stem keeps its capitals, unlike a segment of the URI: "Orders" stays "Orders".
  return globalName(identifier(stem, false));
}

// A new TableNamer for each unit, so numbering starts again and each source has its own
// inWildcard1. It needs the names from nameDeclarations and the first sets and mayBeEmpty from the
// analysis. Run it once, since it appends to the units' lists.
void nameTables(Model& model) {
  for (std::size_t u = 0; u < model.units.size(); ++u) TableNamer(model, u).run();
}

}  // namespace quendel::gen
