// The texts of --help and --version.
#pragma once

#include <string_view>

namespace cli {

inline constexpr std::string_view kVersionText = "zrv-cli 1.0.0.0\n";

inline constexpr std::string_view kHelpText =
    R"(Usage: zrv-cli COMMAND [OPTION]... [OPERAND]...
Converts register data between values and the bytes that carry them, most significant byte
first unless an order says otherwise, with the texts of the zrv window.

Commands:
  combine -t TYPE [BYTES]...  the value of the bytes
  split -t TYPE [VALUE]...    the bytes of each value, as upper-case hex pairs
  decode [BYTES]...           2 or 4 bytes read as every type in every byte order
  frame [HEX]...              a MODBUS RTU or TCP frame of function 03, 04, 06 or 16, or an
                              exception response, with its register data as -t TYPE (u16)

Without operands a command reads standard input, one input a line, and writes the output of
each line in turn. A line that fails has its message on standard error with the line number,
and keeps its place in the output: an empty line in text ("error: MESSAGE" for decode and
frame), a row or object with an "error" field in csv and json. Blank lines give empty lines in
text and nothing in csv and json. A UTF-8 byte order mark and CRLF line ends are read; a line of
more than 65536 bytes fails.

Options:
  -t, --type TYPE         u16 s16 u32 s32 f32 mu32 ms32 (unsigned/signed 16- and 32-bit,
                          IEEE single, MODBUS high*10000+low unsigned/signed), or the list
                          index 0-6, or the list text ("IEEE 单精度浮点数")
  -o, --order ORDER       ABCD (default), CDAB, BADC or DCBA for the 4-byte types; AB
                          (default) or BA for u16 and s16
  -f, --format FORMAT     text (default), csv (with a header row), json (one object a line;
                          values are strings, as the window writes them)
  -d, --decimal-separator C  the one character written and read as the decimal point
                          (default ".")
  -l, --locale-decimal    the decimal point of the user's locale
      --transport KIND    frame: auto (default: RTU when its CRC is right, else TCP when the
                          MBAP header fits, else RTU), rtu or tcp
  -h, --help              this text
  -V, --version           the version

Bytes are hex pairs as pasted: "40 49 99 9A", "4049999A", "0x4049999A", "40,49,99,9a" or
registers "4049 999A"; groups are separated by spaces, tabs, commas, semicolons or colons.
Values are read as the window reads them: "1e3", " -3.25E+2 ", "12,5" with -d ,.

Examples:
  $ zrv-cli combine -t f32 40 49 0F DB
  3.14159274101257
  $ zrv-cli split -t f32 -o CDAB 3.15
  99 9A 40 49
  $ zrv-cli split -t s16 -1
  FF FF
  $ printf '0000 0001\n0001 0000\n' | zrv-cli combine -t mu32 -f csv
  line,type,order,bytes,value,error
  1,mu32,ABCD,00 00 00 01,1,
  2,mu32,ABCD,00 01 00 00,10000,
  $ zrv-cli decode FF7F
  type  name            order  bytes  value
  u16   无符号16位整数  AB     FF 7F  65407
  u16   无符号16位整数  BA     FF 7F  32767
  s16   有符号16位整数  AB     FF 7F  -129
  s16   有符号16位整数  BA     FF 7F  32767
  $ zrv-cli frame -t f32 -f json 01 03 04 40 49 99 9A D4 1E
  {"line":1,"transport":"rtu","address":1,"function":3,"kind":"response","quantity":2,
  "byte_count":4,"crc":"D4 1E","crc_expected":"D4 1E","crc_good":true,"type":"f32",
  "order":"ABCD","values":[{"offset":0,"bytes":"40 49 99 9A","value":"3.15000009536743"}]}
  (one line)

Exit status: 0 when every input was converted, 1 when one failed (or a frame's CRC is wrong),
2 for a wrong command line.
)";

}  // namespace cli
