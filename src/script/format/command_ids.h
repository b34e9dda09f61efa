// The command numbers: one enumerator per command, named as scripts write it. Compiled scripts
// carry these numbers; the runtime's registry, the catalogue, the assembler and the listing all
// name commands through this one list. Slots without an enumerator (16..19, 29..41, 59, 85,
// 113..115, 117..120) belong to no command.
#pragma once
#include <cstdint>
#include <string_view>

namespace corvane::script {

// X(NAME, number) for every command, in number order.
#define CORVANE_COMMAND_LIST(X) \
  X(NOP, 0)                     \
  X(CG, 1)                      \
  X(CGEFFECT, 2)                \
  X(CGDEL, 3)                   \
  X(CGINFO, 4)                  \
  X(CLIPSET, 5)                 \
  X(CLIPGET, 6)                 \
  X(FILEREAD, 7)                \
  X(FILEINFO, 8)                \
  X(NOP9, 9)                    \
  X(INPUTBOX, 10)               \
  X(ELSEIF, 11)                 \
  X(EMOTE, 12)                  \
  X(EXIT, 13)                   \
  X(ERRORMODE, 14)              \
  X(ARGSONLY15, 15)             \
  X(FILE, 20)                   \
  X(FILELIST, 21)               \
  X(WINCTRL, 22)                \
  X(WINCTRLDEL, 23)             \
  X(WINCTRLSET, 24)             \
  X(DIMREAL, 25)                \
  X(FONT, 26)                   \
  X(FONTINFO, 27)               \
  X(FRAMERATE, 28)              \
  X(GOTO, 42)                   \
  X(GOSUB, 43)                  \
  X(IF, 44)                     \
  X(BRANCHEND, 45)              \
  X(BLOCKBREAK, 46)             \
  X(BLOCKCONTINUE, 47)          \
  X(IFEND, 48)                  \
  X(INPUTMODE, 49)              \
  X(DIMINT, 50)                 \
  X(PASS, 51)                   \
  X(LABELCHECK, 52)             \
  X(LET, 53)                    \
  X(LOAD, 54)                   \
  X(LOOP, 55)                   \
  X(LOOPBREAK, 56)              \
  X(LOOPCONTINUE, 57)           \
  X(LOOPEND, 58)                \
  X(MATH, 60)                   \
  X(CURVE, 61)                  \
  X(MENUITEM, 62)               \
  X(MENU, 63)                   \
  X(MENUDEL, 64)                \
  X(MENUINFO, 65)               \
  X(ARGSONLY66, 66)             \
  X(ARGSONLY67, 67)             \
  X(ARGSONLY68, 68)             \
  X(CURSOR, 69)                 \
  X(MOVIE, 70)                  \
  X(MOVIESTOP, 71)              \
  X(MOVIEINFO, 72)              \
  X(MOVIELAYER, 73)             \
  X(MOVIELAYERSTOP, 74)         \
  X(MOVIELAYERINFO, 75)         \
  X(ARGSONLY76, 76)             \
  X(NOP77, 77)                  \
  X(REGISTRY, 78)               \
  X(RETURN, 79)                 \
  X(NOP80, 80)                  \
  X(MESSAGEEND, 81)             \
  X(NOP82, 82)                  \
  X(NOP83, 83)                  \
  X(NOP84, 84)                  \
  X(SAVE, 86)                   \
  X(SAVEBUFCLEAR, 87)           \
  X(ARGSONLY88, 88)             \
  X(SOUND, 89)                  \
  X(SOUNDDEL, 90)               \
  X(SOUNDINFO, 91)              \
  X(DIMSTR, 92)                 \
  X(SCREENMODE, 93)             \
  X(SCRIPTINFO, 94)             \
  X(TASKSTART, 95)              \
  X(TASKEND, 96)                \
  X(TASKINFO, 97)               \
  X(FILECACHE, 98)              \
  X(ARGSONLY99, 99)             \
  X(TRAYICON, 100)              \
  X(ARGSONLY101, 101)           \
  X(VAROP, 102)                 \
  X(VARINFO, 103)               \
  X(WAIT, 104)                  \
  X(SCREEN, 105)                \
  X(WINDOWSHOW, 106)            \
  X(WINDOWINFO, 107)            \
  X(MESSAGELITERAL, 108)        \
  X(CGFRAMESET, 109)            \
  X(CGFRAMESETDEL, 110)         \
  X(CGFRAMESETINFO, 111)        \
  X(MESSAGETEXT, 112)           \
  X(DEBUG, 116)

// The underlying type is uint8_t; the largest listed number is 116 and the table has 121 slots.
// Numbers in the gaps have no enumerator, so casting one yields a CommandId without a name.
enum class CommandId : uint8_t {
// Each X entry expands to "NAME = number,", so each enumerator's value is its slot number. The
// helper macro is undefined right after so the same trick can be reused below.
#define CORVANE_COMMAND_ENUMERATOR(name, number) name = number,
  // Adding a command means adding one X entry, in number order; the enumerators and kCommandIds
  // both pick it up from this list.
  CORVANE_COMMAND_LIST(CORVANE_COMMAND_ENUMERATOR)
#undef CORVANE_COMMAND_ENUMERATOR
};

// Slots of the command table; a compiled instruction's command number is below this.
inline constexpr int kCommandCount = 121;

// Gives the slot index of a command as a plain int, for indexing tables sized kCommandCount.
constexpr int Number(CommandId id) {
  return static_cast<int>(id);
}

// kCommandIds skips the gaps in the numbering, so an entry's array index is not its command
// number: index 16 holds FILE, number 20.
struct CommandIdName {
  CommandId id;
  // The name is the stringized enumerator, a literal with static storage, so the view never
  // dangles.
  std::string_view name;
};

// Every enumerator with its name, in number order.
inline constexpr CommandIdName kCommandIds[] = {
#define CORVANE_COMMAND_ID_NAME(name, number) {CommandId::name, #name},
    CORVANE_COMMAND_LIST(CORVANE_COMMAND_ID_NAME)
#undef CORVANE_COMMAND_ID_NAME
};

}  // namespace corvane::script
