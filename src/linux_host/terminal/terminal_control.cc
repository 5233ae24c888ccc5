#include "linux_host/terminal/terminal_control.h"

#include <cstdio>
#include <string>

// terminfo's header defines a macro for every capability name; it comes
// last so that it can touch nothing above.
#include <term.h>

namespace nameseek {
namespace {

std::string Sequence(const char* format, int a) {
  char out[32];
  snprintf(out, sizeof out, format, a);
  return out;
}

// tputs hands out one byte at a time, with no room for a context: the
// string it fills is set for the length of one call.
std::string* g_expansion = nullptr;
int AppendExpanded(int ch) {
  g_expansion->push_back(static_cast<char>(ch));
  return ch;
}

// A capability string with its padding worked out.
std::string Expand(const char* capability) {
  std::string out;
  g_expansion = &out;
  tputs(capability, 1, AppendExpanded);
  g_expansion = nullptr;
  return out;
}

const char* StringCapability(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// What terminfo gives for `name`, or the ANSI sequence kept in `value`.
void TakeString(std::string& value, const char* name) {
  if (const char* s = StringCapability(name)) value = Expand(s);
}

// A terminal of terminfo. The entry stays loaded while this lives, since
// the parametrised capabilities are worked out on each use.
class TerminfoControl : public TerminalControl {
 public:
  explicit TerminfoControl(TERMINAL* terminal) : terminal_(terminal) {
    cup_ = StringCapability("cup");
    setaf_ = StringCapability("setaf");
    setab_ = StringCapability("setab");
    places_cursor = cup_ != nullptr;
    TakeString(hide_cursor, "civis");
    TakeString(show_cursor, "cnorm");
    TakeString(reset, "sgr0");
    TakeString(bold, "bold");
    TakeString(blink, "blink");
    TakeString(clear, "clear");
    TakeString(scroll_up, "ind");
    TakeString(erase_to_line_end, "el");
    TakeString(ring_bell, "bel");
    TakeString(query_cursor, "u7");
    ich_ = StringCapability("ich");
    ich1_ = StringCapability("ich1");
    const char* enter_insert = StringCapability("smir");
    const char* leave_insert = StringCapability("rmir");
    if (enter_insert && leave_insert) {
      insert_mode_on = Expand(enter_insert);
      insert_mode_off = Expand(leave_insert);
    }
    const char* off = StringCapability("rmam");
    const char* on = StringCapability("smam");
    margins_off = off && on ? Expand(off) : std::string();
    margins_on = off && on ? Expand(on) : std::string();
    const int max_colours = tigetnum("colors");
    colours = setaf_ && setab_ && max_colours > 0 ? max_colours : 0;
    erases_in_background = tigetflag("bce") > 0;
    wraps_at_margin = tigetflag("am") > 0;
    holds_wrap = tigetflag("xenl") > 0;
  }
  ~TerminfoControl() override {
    set_curterm(terminal_);
    del_curterm(terminal_);
  }

  std::string MoveTo(int row, int col) const override {
    if (!cup_) return TerminalControl::MoveTo(row, col);
    return Expand(tiparm(cup_, row - 1, col - 1));
  }
  std::string Foreground(int colour) const override {
    return setaf_ ? Expand(tiparm(setaf_, colour)) : TerminalControl::Foreground(colour);
  }
  std::string Background(int colour) const override {
    return setab_ ? Expand(tiparm(setab_, colour)) : TerminalControl::Background(colour);
  }
  std::string InsertBlanks(int count) const override {
    if (ich_) return Expand(tiparm(ich_, count));
    std::string out;
    if (ich1_) {
      for (int i = 0; i < count; ++i) out += Expand(ich1_);
    }
    return out;
  }

 private:
  TERMINAL* terminal_;
  const char* cup_;
  const char* ich_ = nullptr;
  const char* ich1_ = nullptr;
  const char* setaf_;
  const char* setab_;
};

}  // namespace

TerminalControl::TerminalControl() = default;

std::string TerminalControl::MoveTo(int row, int col) const {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string TerminalControl::Foreground(int colour) const {
  return colour < 8 ? Sequence("\x1b[3%dm", colour) : Sequence("\x1b[9%dm", colour - 8);
}

std::string TerminalControl::Background(int colour) const {
  return colour < 8 ? Sequence("\x1b[4%dm", colour) : Sequence("\x1b[10%dm", colour - 8);
}

std::string TerminalControl::InsertBlanks(int count) const {
  return "\x1b[" + std::to_string(count) + "@";
}

std::unique_ptr<TerminalControl> LoadTerminalControl(int fd) {
  return LoadTerminalControl(fd, nullptr);
}

std::unique_ptr<TerminalControl> LoadTerminalControl(int fd, const char* type) {
  int error = 0;
  if (setupterm(type, fd, &error) != 0 || cur_term == nullptr) {
    return std::make_unique<TerminalControl>();
  }
  return std::make_unique<TerminfoControl>(cur_term);
}

}  // namespace nameseek
