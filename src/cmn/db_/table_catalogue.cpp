/*
 * Turns a text listing of tables and their fields into the layout records that lookups return. The
 * first lookup parses the listing line by line: a line gives one table, a comma-separated item one
 * field, and a width word becomes a type and a size in bits. The result is kept in a
 * function-local static and does not change afterwards, so the spans and pointers handed out last
 * as long as the program's statics. Tables and fields are found by linear search over their stored
 * codes, in the order of the listing.
 */
#include "cmn/db_/table_catalogue.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tdb/table.h"

namespace {

// One table a line: its stored name, "*" when it is read whole, then its fields
// with their widths (s8 u8 s16 s32 u32, text; "a/b" when statements move the
// field with both: the field holds the wider; "-" when it is only compared).
constexpr std::string_view CATALOGUE = R"(
AREN ID__ s32, TBLE s32, INDX s32
CARE NAME text, CITY text, MAXA s16, AVGA u8, PUCK u8, TRIM u8, BADD u8, LINE u8, LOGO u8, DOOR u8, AD1_ u8, AD2_ u8, AD3_ u8, LOW_ u8, MED_ u8, HIGH u8, STEP u8, ROOF u8, TRON u8, TYPE u8, WALL u8, RAIL u8, PHOR u8, GHOR u8, ACID u8, AAID u8, CAID u8, INDX s32
CGAI SPEE s8, AGIL s8, SREC s8, GSH_ s8, GSL_ s8, PADL s8, SSH_ s8, SSL_ s8, 5HOL s8, REBC s8, PASS s8, CONS s8, POKE s8, ENDU s8, INTE s8, POSI s8, FLOP s8, STYL s8, BRKA s8, POTE s8, INDX s32
CPAI SPEE s8, ACCE s8, AGIL s8, BALA s8, SHPW s8, ACCU s8, PASS s8, DEKG s8, FACE s8, PENA s8, SPBI s8, PCBI s8, AGGR s8, CHKG s8, ENDU s8, TOUG s8, PUCK s8, INJU s8, ODBI s8, FIGH s8, POTE s8, HERO s8, INDX s32
CPBT*FNME text, LNME text, YEAD s16, POSD s16, YEAR s16, MONT s8, DAY_ s8, HEIG s8, WEIG s16, HAND s8, POS_ s8, CITY text, STAT s16, ART_ s32, AUDI s32, PORT s8, JERS s8, NECK s8, STIC s8, HBRA s8, SKAT s8, SKIN s8, HELM s8, INDX s32
CTEA FNME text, ABBR text, SNME text, LEAG s8, ART_ u8, HBAK s8, ABAK s8, AUDI u8, INDX s32
DGAI SPEE s8, AGIL s8, SREC s8, GSH_ s8, GSL_ s8, PADL s8, SSH_ s8, SSL_ s8, 5HOL s8, REBC s8, PASS s8, CONS s8, POKE s8, ENDU s8, INTE s8, POSI s8, FLOP s8, STYL s8, BRKA s8, POTE s8, INDX s32
DPAI HERO s8, SPEE s8, ACCE s8, AGIL s8, BALA s8, SHPW s8, ACCU s8, PASS s8, DEKG s8, FACE s8, PENA s8, SPBI s8, PCBI s8, AGGR s8, CHKG s8, ENDU s8, TOUG s8, PUCK s8, INJU s8, ODBI s8, FIGH s8, POTE s8, INDX s32
DPBT FNME text, LNME text, CITY text, STAT s32, YEAD s16, POSD s16, YEAR s16, MONT s8, DAY_ s8, HEIG s8, WEIG s16, HAND s8, POS_ s8, ART_ s32, AUDI s32, JERS s8, NECK s8, STIC s8, HBRA s8, SKAT s8, SKIN s8, HELM s8, INDX s32
ETST OFF1 s32, OFF2 s32, OFF3 s32, OFF4 s32, DEFE s32, PP__ s32, PK__ s32, FORE s32, OPRE s32, DPRE s32, INDX s32
FREE*INDX s32
GMDA*INDX s32, EPTS s32, UPTS s32, PPTS s32, REVE s32, EXPE s32, SUPG s32, MUPG s32, CUPG s32, KUPG s32, LUPG s32, EUPG s32, TUPG s32, WUPG s32, PUPG s32, RUPG s32, TVSI s32, TVLE s32, TVAM s32, TPSE s32, TPPL s32, CONP s32, CONR s32, PRUN s32, MORA s32, ENDU s32, ATTR s32, ATTE s32, WIN_ s32, PROF s32, FNME text, LNME text, YPTS s32, CUPS s32, TPTS s32, TEND s32, OSTY s32, SALA s32/u32
GMHF INDX s32, FNAM text, LNAM text, TEAM text, EXPE s32, SKIL s32, CUPS s32, SCOR s32, ART_ s32
LARE ID__ s32, TBLE s32, INDX s32
LAWA TEAM s32, ID__ s32, YEAR s32, PLAY text, PID_ text
LCAT NAME text, CITY text, MAXA s16, AVGA u8, PUCK u8, TRIM u8, BADD u8, LINE u8, LOGO u8, DOOR u8, AD1_ u8, AD2_ u8, AD3_ u8, LOW_ u8, MED_ u8, HIGH u8, STEP u8, ROOF u8, TRON u8, TYPE u8, WALL u8, RAIL u8, PHOR u8, GHOR u8, ACID u8, AAID u8, CAID u8, INDX s32
LCPT FNME text, LNME text, YEAD s16, POSD s16, YEAR s16, MONT s8, DAY_ s8, HEIG s8, WEIG s16, HAND s8, POS_ s8, CITY text, STAT s16, ART_ s32, AUDI s32, PORT s8, JERS s8, NECK s8, STIC s8, HBRA s8, SKAT s8, SKIN s8, HELM s8, INDX s32
LCTT FNME text, ABBR text, SNME text, LEAG s8, ART_ u8, HBAK s8, ABAK s8, AUDI s8/u8, INDX s32
LDP_*INDX s32/u8, TEAM s8/s32, OWN_ s8/s32, ROUN s8/s32, PLAY s8/s32
LFRE*INDX s32
LGAI SPEE s8, AGIL s8, SREC s8, GSH_ s8, GSL_ s8, PADL s8, SSH_ s8, SSL_ s8, 5HOL s8, REBC s8, PASS s8, CONS s8, POKE s8, ENDU s8, INTE s8, POSI s8, FLOP s8, STYL s8, BRKA s8, POTE s8, INDX s32
LGPS S1__ s32, S2__ s32, S3__ s32, S4__ s32, P_ID s32, G_ID s32
LGST APPC s32, HPPC s32, ASHG s32, HSHG s32, AENG s32, HENG s32, APPG s32, HPPG s32, APIM s32, HPIM s32, APEN s32, HPEN s32, ASCO s32, HSCO s32, ASHT s32, HSHT s32, SOUT s8, OT__ s8, INDX s32
LNWS*TYPE s8, DATE s16, PA01 s16, PA02 s16, PA03 s16, PA04 s16, PA05 s16, PA06 s16, PA07 s16, PA08 s16, PA09 s16, PA10 s16, PA11 s16, PA12 s16, PA13 s16, PA14 s16, INDX s32
LOPT 
LPAI SPEE s8, ACCE s8, AGIL s8, BALA s8, SHPW s8, ACCU s8, PASS s8, DEKG s8, FACE s8, PENA s8, SPBI s8, PCBI s8, AGGR s8, CHKG s8, ENDU s8, TOUG s8, PUCK s8, INJU s8, ODBI s8, FIGH s8, POTE s8, HERO s8, INDX s32
LPLA*INDX s32, ITYP s32, ILEN s16/s32, TBLE s32, ID__ s32, MOD1 s32, MOD2 s32, MOD3 s32, MOD4 s32, MORA s32, MONE s32, ROOK s32, YEAR s32
LPPS F001 s32, F002 s32, F003 s32, F005 s32, F014 s32, F006 s32, F007 s32, F008 s32, F004 s32, F009 s32, F010 s32, F012 s32, F013 s32, F015 s32, F016 s32, F011 s32, F017 s32, INDX s32, YEAR s32
LPRA PRAC text
LPSS F001 s32, F002 s32, F003 s32, F005 s32, F014 s32, F006 s32, F007 s32, F008 s32, F004 s32, F009 s32, F010 s32, F012 s32, F013 s32, F015 s32, F016 s32, F011 s32, F017 s32, INDX s32, YEAR s32
LRBT*INDX s32, FNME text, LNME text, YEAD s16/s32, POSD s16/s32, YEAR s16/s32, MONT s8/s32, DAY_ s8/s32, HEIG s8/s32, WEIG s16/s32, HAND s8/s32, POS_ s8/s32, AUDI s32, ART_ s32, STAT s32, CITY text
LRGA SPEE s8, AGIL s8, SREC s8, GSH_ s8, GSL_ s8, PADL s8, SSH_ s8, SSL_ s8, 5HOL s8, REBC s8, PASS s8, CONS s8, POKE s8, ENDU s8, INTE s8, POSI s8, FLOP s8, STYL s8, BRKA s8, POTE s8, INDX s32
LROS TEAM s32, INDX s16/s32, JERS s8, DRES s8, L1LW s8, L1C_ s8, L1RW s8, L2LW s8, L2C_ s8, L2RW s8, L3LW s8, L3C_ s8, L3RW s8, L4LW s8, L4C_ s8, L4RW s8, L1LD s8, L1RD s8, L2LD s8, L2RD s8, L3LD s8, L3RD s8, P1LW s8, P1C_ s8, P1RW s8, P1LD s8, P1RD s8, P2LW s8, P2C_ s8, P2RW s8, P2LD s8, P2RD s8, 41LW s8, 41C_ s8, 41LD s8, 41RD s8, 42LW s8, 42C_ s8, 42LD s8, 42RD s8, K1LW s8, K1C_ s8, K1LD s8, K1RD s8, K2LW s8, K2C_ s8, K2LD s8, K2RD s8, 31C_ s8, 31LD s8, 31RD s8, 32C_ s8, 32LD s8, 32RD s8, X1__ s8, X2__ s8, G1__ s8, G2__ s8, S1__ s8, S2__ s8, S3__ s8, S4__ s8, S5__ s8, H1__ s8, H2__ s8, H3__ s8, H4__ s8, H5__ s8, CAPT s32
LRPA SPEE s8, ACCE s8, AGIL s8, BALA s8, SHPW s8, ACCU s8, PASS s8, DEKG s8, FACE s8, PENA s8, SPBI s8, PCBI s8, AGGR s8, CHKG s8, ENDU s8, TOUG s8, PUCK s8, INJU s8, ODBI s8, FIGH s8, POTE s8, HERO s8, INDX s32
LRUL RULE text, LEVE s32
LSCH*MON_ s32, DAY_ s32, HOME s32, AWAY s32, INDX s32, STAT s32, ROUN s32
LSTA VAL_ s32, INDX s8, TYPE s8
LTEA*CONT s32, INDX s32, ID__ s32, TBLE s32
LTPS W___ s32, L___ s32, T___ s32, OTW_ s32, OTL_ s32, GF__ s32, GA__ s32, PPT_ s32, PPGF s32, SHGA s32, TSH_ s32, PPGA s32, SHGF s32, HWIN s32, HLOS s32, HTIE s32, AWIN s32, ALOS s32, ATIE s32, G0__ s32, G1__ s32, G2__ s32, G3__ s32, G4__ s32, G5__ s32, G6__ s32, G7__ s32, G8__ s32, G9__ s32, WSTR s32, LSTR s32, LTST s32, WTST s32, LWST s32, LLST s32, LLTS s32, LWTS s32, INDX s32, YEAR s32
LTRA 
LTSK STRT s16, END_ s16, TYPE s8
LTSS W___ s32, L___ s32, T___ s32, OTW_ s32, OTL_ s32, GF__ s32, GA__ s32, PPT_ s32, PPGF s32, SHGA s32, TSH_ s32, PPGA s32, SHGF s32, HWIN s32, HLOS s32, HTIE s32, AWIN s32, ALOS s32, ATIE s32, G0__ s32, G1__ s32, G2__ s32, G3__ s32, G4__ s32, G5__ s32, G6__ s32, G7__ s32, G8__ s32, G9__ s32, WSTR s32, LSTR s32, LTST s32, WTST s32, LWST s32, LLST s32, LLTS s32, LWTS s32, INDX s32, YEAR s32
LTST OFF1 s32, OFF2 s32, OFF3 s32, OFF4 s32, DEFE s32, PP__ s32, PK__ s32, FORE s32, OPRE s32, DPRE s32, INDX s32
LTWK RULE text, LEVE s32
OPTS 
PLAY*INDX s32, TBLE s32, ID__ s32
ROST*TEAM s32, INDX s16/s32, JERS s8/s32, DRES s8/s32, L1LW s8, L1C_ s8, L1RW s8, L2LW s8, L2C_ s8, L2RW s8, L3LW s8, L3C_ s8, L3RW s8, L4LW s8, L4C_ s8, L4RW s8, L1LD s8, L1RD s8, L2LD s8, L2RD s8, L3LD s8, L3RD s8, P1LW s8, P1C_ s8, P1RW s8, P1LD s8, P1RD s8, P2LW s8, P2C_ s8, P2RW s8, P2LD s8, P2RD s8, 41LW s8, 41C_ s8, 41LD s8, 41RD s8, 42LW s8, 42C_ s8, 42LD s8, 42RD s8, K1LW s8, K1C_ s8, K1LD s8, K1RD s8, K2LW s8, K2C_ s8, K2LD s8, K2RD s8, 31C_ s8, 31LD s8, 31RD s8, 32C_ s8, 32LD s8, 32RD s8, X1__ s8, X2__ s8, G1__ s8, G2__ s8, S1__ s8, S2__ s8, S3__ s8, S4__ s8, S5__ s8, H1__ s8, H2__ s8, H3__ s8, H4__ s8, H5__ s8, CAPT s32
RULE LEVE s32, RULE text
S3PT W___ s32, L___ s32, T___ s32, OTL_ s32, GF__ s32, GA__ s32, PPT_ s32, PPGF s32, PPGA s32, TSH_ s32, SHGF s32, SHGA s32, INDX -
S3ST W___ s32, L___ s32, T___ s32, OTL_ s32, GF__ s32, GA__ s32, PPT_ s32, PPGF s32, PPGA s32, TSH_ s32, SHGF s32, SHGA s32, INDX -
SARE NAME text, CITY text, MAXA s16, AVGA s8, PUCK s8, TRIM s8, BADD s8, LINE s8, LOGO s8, DOOR s8, AD1_ s8, AD2_ s8, AD3_ s8, LOW_ s8, MED_ s8, HIGH s8, STEP s8, ROOF s8, TRON s8, CREA s8, TYPE s8, WALL s8, RAIL s8, ICON s8, BAON s8, ICE_ s8, PHOR s8, GHOR s8, CROW s8, CAID s8, ACID s8, AAID s8, INDX s8
SAWA 
SCPG MIN_ s32, GA__ s32, SA__ s32, PIM_ s32, GP__ s32, G___ s32, A___ s32, W___ s32, L___ s32, SO__ s32, INDX -, YEAR -
SCPP PIM_ s32, GP__ s32, G___ s32, A___ s32, SHOT s32, PPG_ s32, SHG_ s32, GWG_ s32, PLMN s32, INDX -, YEAR -
SCSG MIN_ s32, GA__ s32, SA__ s32, PIM_ s32, GP__ s32, G___ s32, A___ s32, W___ s32, L___ s32, T___ s32, SO__ s32, INDX -, YEAR -
SCSP PIM_ s32, GP__ s32, G___ s32, A___ s32, SHOT s32, PPG_ s32, SHG_ s32, GWG_ s32, GTG_ s32, PLMN s32, INDX -, YEAR -
SGAI SPEE s8, AGIL s8, SREC s8, GSH_ s8, GSL_ s8, PADL s8, SSH_ s8, SSL_ s8, 5HOL s8, REBC s8, PASS s8, CONS s8, POKE s8, ENDU s8, INTE s8, POSI s8, FLOP s8, STYL s8, BRKA s8, POTE s8, INDX s32
SPAI HERO s8, SPEE s8, ACCE s8, AGIL s8, BALA s8, SHPW s8, ACCU s8, PASS s8, DEKG s8, FACE s8, PENA s8, SPBI s8, PCBI s8, AGGR s8, CHKG s8, ENDU s8, TOUG s8, PUCK s8, INJU s8, ODBI s8, FIGH s8, POTE s8, INDX s32
SPBT FNME text, LNME text, CITY text, STAT s32, YEAD s16, POSD s16, YEAR s16, MONT s8, DAY_ s8, HEIG s8, WEIG s16, HAND s8, POS_ s8, ART_ s32, AUDI s32, JERS s8, NECK s8, STIC s8, HBRA s8, SKAT s8, SKIN s8, HELM s8, ROOK s8, PORT s8, INDX s32
STAT 
STEA*FNME text, ABBR text, SNME text, LEAG s8, JRSY s8, INAU s8, ORIG s8, ART_ s8/u8, AUDI s8/u8, TRAD s8, INDX s32
SZYV INDX s32, MONE s32, YEAR s32
TEAM*INDX s32, ID__ s32, TBLE s32
TWKS LEVE s32, RULE text
UNLO 
)";

// Text widths in bytes: what the game's buffers for each text hold.
struct TextWidth {
  const char* name;
  // Bytes, while the catalogue's field widths are in bits: widthOf multiplies by 8, so FNME with
  // 16 bytes becomes a field of 128 bits and RULE with 256 bytes one of 2048.
  uint32_t bytes;
};
// The key is the field name alone, so a name has the same text width in every table. Only fields
// written as text are looked up: PLAY takes 32 bytes in LAWA, but in LDP_ it is a number and this
// row is not used.
constexpr TextWidth TEXT_WIDTHS[] = {
    {"FNME", 16}, {"LNME", 24}, {"FNAM", 16}, {"LNAM", 24}, {"NAME", 32}, {"CITY", 32}, {"SNME", 16},
    {"ABBR", 8},  {"TEAM", 32}, {"PLAY", 32}, {"PID_", 16}, {"RULE", 256}, {"PRAC", 368},
};

uint32_t textBytes(std::string_view name) {
  for (const TextWidth& width : TEXT_WIDTHS)
    if (name == width.name) return width.bytes;
  // A new text field whose buffer is not 32 bytes needs its own row above, or it silently takes
  // this width.
  return 32;
}

// One width as written ("s16", "u8", "text", "-"): type and bits.
void widthOf(std::string_view word, std::string_view field, uint32_t* type, uint32_t* width) {
  // The two whole words are tested before the letter-and-number form because std::stoul throws on
  // a word without digits. In the last branch "s16" gives signed and 16, "u8" gives unsigned and
  // 8, and a first letter other than u counts as signed.
  if (word == "text") {
    *type = TDB_FIELD_TEXT;
    *width = 8 * textBytes(field);
  } else if (word == "-") {
    *type = TDB_FIELD_SIGNED;
    *width = 32;
  } else {
    *type = word[0] == 'u' ? TDB_FIELD_UNSIGNED : TDB_FIELD_SIGNED;
    *width = uint32_t(std::stoul(std::string(word.substr(1))));
  }
}

// The parsed catalogue. The span in tables[i] points into the vector fields[i], so the two lists
// belong together and a table record must not outlive its Built. Moving a Built keeps the spans
// good, because the inner vectors stay where they are; a copy would have spans that still point
// into the original.
struct Built {
  std::vector<std::vector<dbCatalogueField>> fields;
  std::vector<dbCatalogueTable> tables;
};

// The buffer must have five bytes. It is cleared first, so a name of up to four characters ends in
// a zero; longer input is cut at four.
void copyName(char* out, std::string_view name) {
  std::memset(out, 0, 5);
  std::memcpy(out, name.data(), name.size() < 4 ? name.size() : 4);
}

// Works by position: the outer loop takes lines, the middle one items and the inner one the widths
// between slashes. From "LDP_*INDX s32/u8, TEAM s8/s32" it makes table LDP_, read whole, with INDX
// and TEAM both signed 32. Nothing is sorted or checked for duplicates, so the order by name that
// the header promises is the order in which the lines are written.
Built build() {
  Built built;
  size_t at = 0;
  while (at < CATALOGUE.size()) {
    size_t end = CATALOGUE.find('\n', at);
    if (end == std::string_view::npos) end = CATALOGUE.size();
    const std::string_view line = CATALOGUE.substr(at, end - at);
    at = end + 1;
    // Skips the empty line right after the opening of the raw string. A table needs at least five
    // characters, four of name and the mark, so one without fields, such as "LOPT ", must keep its
    // trailing space or it is dropped here.
    if (line.size() < 5) continue;
    dbCatalogueTable table{};
    copyName(table.name, line.substr(0, 4));
    table.code = TDB_StoredCode(line.substr(0, 4));
    table.readWhole = line[4] == '*';
    std::vector<dbCatalogueField> fields;
    // Fields start right after the mark: "FREE*INDX s32" leaves "INDX s32". A line of exactly five
    // characters leaves nothing, and its table is kept with no fields.
    std::string_view rest = line.substr(5);
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      // The rest moves on before the item is examined, so the continue below cannot meet the same
      // item again. Without a comma the rest becomes empty and this item is the last.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      // The shortest complete item is a name, a space and one character, as in "INDX -". Shorter
      // ones have no width, and with fewer than five characters substr(5) would throw.
      if (item.size() < 6) continue;
      dbCatalogueField field{};
      const std::string_view name = item.substr(0, 4);
      copyName(field.name, name);
      field.code = TDB_StoredCode(name);
      // The widest of the widths given.
      std::string_view widths = item.substr(5);
      while (!widths.empty()) {
        const size_t slash = widths.find('/');
        uint32_t type = 0, width = 0;
        widthOf(widths.substr(0, slash), name, &type, &width);
        // The field starts with width 0, so the first width is taken and a later one only when it
        // is strictly wider. "s16/s32" ends as signed 32; at equal size the first type stays, so
        // SALA with "s32/u32" is signed.
        if (width > field.width) {
          field.type = type;
          field.width = width;
        }
        widths = slash == std::string_view::npos ? std::string_view() : widths.substr(slash + 1);
      }
      fields.push_back(field);
    }
    built.fields.push_back(std::move(fields));
    built.tables.push_back(table);
  }
  // The spans are set only when both lists are complete, so they do not depend on what happens to
  // the storage while the lists grow. Each kept line added one entry to both, which is why index i
  // matches.
  for (size_t i = 0; i < built.tables.size(); ++i) built.tables[i].fields = built.fields[i];
  return built;
}

const Built& catalogue() {
  // Built by whichever lookup comes first. The language runs this initialisation once, even when
  // several threads arrive together.
  static const Built built = build();
  return built;
}

}  // namespace

std::span<const dbCatalogueTable> dbCatalogue_Tables() { return catalogue().tables; }

// The code must be in stored form, as TDB_StoredCode gives it for the four-character name. Check
// the result for null before using it with dbCatalogue_FindField, which takes a reference.
const dbCatalogueTable* dbCatalogue_Find(TdbCode code) {
  for (const dbCatalogueTable& table : catalogue().tables)
    if (table.code == code) return &table;
  return nullptr;
}

// Field codes repeat between tables, INDX for one, so only the span of the given table is
// searched. A table without fields, such as OPTS, gives null.
const dbCatalogueField* dbCatalogue_FindField(const dbCatalogueTable& table, TdbCode code) {
  for (const dbCatalogueField& field : table.fields)
    if (field.code == code) return &field;
  return nullptr;
}
