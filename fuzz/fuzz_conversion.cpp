// Decoding any line, then encoding and decoding the result again, gives the same
// letters (the byte aliases of the Polish letters come back as the letters themselves).
#include "editor/Conversion.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static const editor::ConversionTables tables = [] {
        editor::ConversionTables t;
        editor::LoadCodes(t);
        return t;
    }();
    const QByteArray line(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray decoded = editor::ConvertFromUnicode(tables, line);
    if (decoded.size() > line.size())
        std::abort();
    // Without "&" nothing in the text can read as a reference.
    decoded.replace('&', '_');
    const QByteArray encoded = editor::ConvertToUnicode(tables, decoded);
    const QByteArray again = editor::ConvertFromUnicode(tables, encoded);
    QByteArray expected = decoded;
    for (char &c : expected) {
        const auto code = tables.ByteToCode[static_cast<unsigned char>(c)];
        if (code >= 260)
            c = static_cast<char>(tables.CodeToByte[code - 260]);
    }
    if (again != expected)
        std::abort();
    return 0;
}
