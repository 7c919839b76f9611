#include "platform/qt/rcfile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qv {
namespace {

struct Token {
  enum Kind { kEnd, kString, kNumber, kWord, kPunct } kind = kEnd;
  std::string text;  // string contents, word, or punctuation
  long long value = 0;
  int line = 0;
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  int line = 1;
  bool lineStart = true;
  while (i < n) {
    char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (lineStart && c == '#') {  // preprocessor lines belong to windres
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') ++line;
        ++i;
      }
      i += 2;
      continue;
    }
    Token t;
    t.line = line;
    if (c == '"') {
      t.kind = Token::kString;
      ++i;
      while (i < n) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {  // "" is a quote inside the text
            t.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (s[i] == '\\' && i + 1 < n) {
          char e = s[i + 1];
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        t.text += s[i++];
      }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      t.kind = Token::kNumber;
      char* end = nullptr;
      t.value = std::strtoll(s.c_str() + i, &end, 0);
      i = static_cast<size_t>(end - s.c_str());
      while (i < n && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = Token::kWord;
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) t.text += s[i++];
    } else {
      t.kind = Token::kPunct;
      t.text = std::string(1, c);
      ++i;
    }
    out.push_back(t);
  }
  Token end;
  end.line = line + 1;
  out.push_back(end);
  return out;
}

const std::map<std::string, DWORD>& Symbols() {
  static const std::map<std::string, DWORD> table = {
      {"WS_OVERLAPPED", 0x00000000u}, {"WS_POPUP", 0x80000000u},     {"WS_CHILD", 0x40000000u},
      {"WS_MINIMIZE", 0x20000000u},   {"WS_VISIBLE", 0x10000000u},   {"WS_DISABLED", 0x08000000u},
      {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u}, {"WS_MAXIMIZE", 0x01000000u},
      {"WS_CAPTION", 0x00C00000u},    {"WS_BORDER", 0x00800000u},    {"WS_DLGFRAME", 0x00400000u},
      {"WS_VSCROLL", 0x00200000u},    {"WS_HSCROLL", 0x00100000u},   {"WS_SYSMENU", 0x00080000u},
      {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u},     {"WS_TABSTOP", 0x00010000u},
      {"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u},
      {"WS_EX_DLGMODALFRAME", 0x1u},  {"WS_EX_TOPMOST", 0x8u},       {"WS_EX_TOOLWINDOW", 0x80u},
      {"WS_EX_CLIENTEDGE", 0x200u},   {"WS_EX_STATICEDGE", 0x20000u}, {"WS_EX_APPWINDOW", 0x40000u},
      {"DS_ABSALIGN", 0x1u},          {"DS_SYSMODAL", 0x2u},         {"DS_3DLOOK", 0x4u},
      {"DS_FIXEDSYS", 0x8u},          {"DS_NOFAILCREATE", 0x10u},    {"DS_LOCALEDIT", 0x20u},
      {"DS_SETFONT", 0x40u},          {"DS_MODALFRAME", 0x80u},      {"DS_NOIDLEMSG", 0x100u},
      {"DS_SETFOREGROUND", 0x200u},   {"DS_CONTROL", 0x400u},        {"DS_CENTER", 0x800u},
      {"DS_CENTERMOUSE", 0x1000u},    {"DS_CONTEXTHELP", 0x2000u},   {"DS_SHELLFONT", 0x48u},
      {"BS_PUSHBUTTON", 0x0u},        {"BS_DEFPUSHBUTTON", 0x1u},    {"BS_CHECKBOX", 0x2u},
      {"BS_AUTOCHECKBOX", 0x3u},      {"BS_RADIOBUTTON", 0x4u},      {"BS_3STATE", 0x5u},
      {"BS_AUTO3STATE", 0x6u},        {"BS_GROUPBOX", 0x7u},         {"BS_AUTORADIOBUTTON", 0x9u},
      {"BS_LEFTTEXT", 0x20u},         {"BS_LEFT", 0x100u},           {"BS_RIGHT", 0x200u},
      {"BS_CENTER", 0x300u},          {"BS_TOP", 0x400u},            {"BS_BOTTOM", 0x800u},
      {"BS_VCENTER", 0xC00u},         {"BS_MULTILINE", 0x2000u},     {"BS_FLAT", 0x8000u},
      {"LBS_NOTIFY", 0x1u},           {"LBS_SORT", 0x2u},            {"LBS_NOREDRAW", 0x4u},
      {"LBS_MULTIPLESEL", 0x8u},      {"LBS_HASSTRINGS", 0x40u},     {"LBS_USETABSTOPS", 0x80u},
      {"LBS_NOINTEGRALHEIGHT", 0x100u}, {"LBS_EXTENDEDSEL", 0x800u}, {"LBS_DISABLENOSCROLL", 0x1000u},
      {"LBS_STANDARD", 0x00A00003u},
      {"SS_LEFT", 0x0u},              {"SS_CENTER", 0x1u},           {"SS_RIGHT", 0x2u},
      {"SS_NOPREFIX", 0x80u},
  };
  return table;
}

class Parser {
 public:
  Parser(const std::vector<Token>& t, std::string* err) : t_(t), err_(err) {}

  const Token& Peek(size_t ahead = 0) const {
    size_t k = pos_ + ahead;
    return k < t_.size() ? t_[k] : t_.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    if (pos_ < t_.size() - 1) ++pos_;
    return t;
  }
  bool AtEnd() const { return Peek().kind == Token::kEnd; }
  bool IsPunct(const char* p) const { return Peek().kind == Token::kPunct && Peek().text == p; }
  bool IsWord(const char* w) const { return Peek().kind == Token::kWord && Upper(Peek().text) == w; }
  bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
  bool IsEndBlock() const { return IsWord("END") || IsPunct("}"); }

  bool Fail(const std::string& what) {
    if (err_ && err_->empty()) *err_ = "line " + std::to_string(Peek().line) + ": " + what;
    return false;
  }
  bool Comma() {
    if (!IsPunct(",")) return Fail("',' expected");
    Next();
    return true;
  }
  void OptionalComma() {
    if (IsPunct(",")) Next();
  }

  // term { ('|' | '+') term }, where a term may be NOT x (clears x's bits).
  bool Expr(DWORD* value) {
    DWORD v = *value;
    for (;;) {
      bool negate = false;
      if (IsWord("NOT")) {
        Next();
        negate = true;
      }
      DWORD term = 0;
      if (!Term(&term)) return false;
      if (negate)
        v &= ~term;
      else
        v |= term;
      if (IsPunct("|") || IsPunct("+")) {
        Next();
        continue;
      }
      break;
    }
    *value = v;
    return true;
  }
  bool Term(DWORD* v) {
    if (IsPunct("(")) {
      Next();
      DWORD inner = 0;
      if (!Expr(&inner)) return false;
      if (!IsPunct(")")) return Fail("')' expected");
      Next();
      *v = inner;
      return true;
    }
    if (IsPunct("-")) {
      Next();
      DWORD inner = 0;
      if (!Term(&inner)) return false;
      *v = static_cast<DWORD>(0u - inner);
      return true;
    }
    if (IsPunct("~")) {
      Next();
      DWORD inner = 0;
      if (!Term(&inner)) return false;
      *v = ~inner;
      return true;
    }
    if (Peek().kind == Token::kNumber) {
      *v = static_cast<DWORD>(Next().value);
      return true;
    }
    if (Peek().kind == Token::kWord) {
      auto it = Symbols().find(Peek().text);
      if (it == Symbols().end()) return Fail("unknown name " + Peek().text);
      Next();
      *v = it->second;
      return true;
    }
    return Fail("value expected");
  }
  bool Int(int* v) {
    DWORD d = 0;
    if (!Expr(&d)) return false;
    *v = static_cast<int>(static_cast<int32_t>(d));
    return true;
  }
  bool Text(std::string* s) {
    if (Peek().kind == Token::kString) {
      *s = Next().text;
      return true;
    }
    if (Peek().kind == Token::kNumber) {  // e.g. an icon id in a static control
      *s = std::to_string(Next().value);
      return true;
    }
    return Fail("text expected");
  }

  // Skips a BEGIN ... END block, nested blocks included.
  void SkipBlock() {
    int depth = 0;
    do {
      if (IsBegin())
        ++depth;
      else if (IsEndBlock())
        --depth;
      Next();
    } while (depth > 0 && !AtEnd());
  }
  // Skips one statement that is not wanted: the rest of its line, then its
  // block if one follows (or, for block types, everything up to its block).
  void SkipStatement(int line, bool blockType) {
    if (blockType) {
      while (!AtEnd() && !IsBegin()) Next();
      SkipBlock();
      return;
    }
    while (!AtEnd() && Peek().line == line) Next();
    if (IsBegin()) SkipBlock();
  }

  bool Dialog(bool ex, DlgTemplate* d) {
    // Memory options of old scripts come before the coordinates.
    while (Peek().kind == Token::kWord &&
           Symbols().find(Peek().text) == Symbols().end() && !IsBegin())
      Next();
    if (!Int(&d->x) || !Comma() || !Int(&d->y) || !Comma() || !Int(&d->cx) || !Comma() || !Int(&d->cy))
      return false;
    if (ex && IsPunct(",")) {  // help id
      Next();
      int help = 0;
      if (!Int(&help)) return false;
    }
    d->style = 0x80000000u | 0x00800000u | 0x00080000u;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    bool haveStyle = false, haveCaption = false;
    while (!AtEnd() && !IsBegin()) {
      if (Peek().kind != Token::kWord) return Fail("dialog statement expected");
      std::string w = Upper(Next().text);
      if (w == "STYLE") {
        d->style = 0;
        haveStyle = true;
        if (!Expr(&d->style)) return false;
      } else if (w == "EXSTYLE") {
        d->exstyle = 0;
        if (!Expr(&d->exstyle)) return false;
      } else if (w == "CAPTION") {
        if (!Text(&d->caption)) return false;
        haveCaption = true;
      } else if (w == "FONT") {
        if (!Int(&d->pointSize) || !Comma() || !Text(&d->face)) return false;
        while (IsPunct(",")) {  // weight, italic, character set
          Next();
          int ignored = 0;
          if (!Int(&ignored)) return false;
        }
      } else {  // MENU, CLASS, LANGUAGE, VERSION, CHARACTERISTICS: not used here
        int line = t_[pos_ - 1].line;
        while (!AtEnd() && Peek().line == line) Next();
      }
    }
    if (haveCaption && !haveStyle) d->style |= 0x00C00000u;  // WS_CAPTION
    if (!IsBegin()) return Fail("BEGIN expected");
    Next();
    while (!AtEnd() && !IsEndBlock()) {
      DlgItem item;
      if (!Control(&item)) return false;
      d->items.push_back(item);
    }
    if (!IsEndBlock()) return Fail("END expected");
    Next();
    return true;
  }

  bool Control(DlgItem* c) {
    if (Peek().kind != Token::kWord) return Fail("control statement expected");
    std::string w = Upper(Next().text);
    const DWORD kChildVisible = 0x40000000u | 0x10000000u;
    if (w == "CONTROL") {
      c->style = kChildVisible;
      if (!Text(&c->text) || !Comma() || !Int(&c->id) || !Comma()) return false;
      if (Peek().kind == Token::kString || Peek().kind == Token::kWord)
        c->cls = Next().text;
      else
        return Fail("control class expected");
      if (!Comma() || !Expr(&c->style) || !Comma()) return false;
    } else {
      // The short forms: the class and the default styles come from the word.
      struct Form {
        const char* word;
        const char* cls;
        DWORD style;
        bool hasText;
      };
      static const Form forms[] = {
          {"PUSHBUTTON", "Button", 0x00010000u, true},       {"DEFPUSHBUTTON", "Button", 0x00010001u, true},
          {"CHECKBOX", "Button", 0x00010002u, true},         {"AUTOCHECKBOX", "Button", 0x00010003u, true},
          {"GROUPBOX", "Button", 0x00000007u, true},         {"LTEXT", "Static", 0x00020000u, true},
          {"CTEXT", "Static", 0x00020001u, true},            {"RTEXT", "Static", 0x00020002u, true},
          {"LISTBOX", "ListBox", 0x00800001u, false},
      };
      const Form* f = nullptr;
      for (const Form& candidate : forms)
        if (w == candidate.word) f = &candidate;
      if (!f) return Fail("unknown control statement " + w);
      c->cls = f->cls;
      c->style = kChildVisible | f->style;
      if (f->hasText && (!Text(&c->text) || !Comma())) return false;
      if (!Int(&c->id) || !Comma()) return false;
    }
    if (!Int(&c->x) || !Comma() || !Int(&c->y) || !Comma() || !Int(&c->cx) || !Comma() || !Int(&c->cy))
      return false;
    if (w != "CONTROL" && IsPunct(",")) {
      Next();
      if (!Expr(&c->style)) return false;
    }
    if (IsPunct(",")) {
      Next();
      if (!Expr(&c->exstyle)) return false;
    }
    if (IsPunct(",")) {  // help id
      Next();
      int help = 0;
      if (!Int(&help)) return false;
    }
    c->id &= 0xFFFF;
    return true;
  }

  // Walks the top-level statements; for each resource calls visit(name, type,
  // line), which either consumes it (returns true) or leaves it to be skipped.
  template <class Visit>
  void Walk(Visit visit) {
    static const char* blockTypes[] = {"DIALOG", "DIALOGEX", "MENU", "MENUEX", "STRINGTABLE",
                                       "VERSIONINFO", "ACCELERATORS", "RCDATA", "TEXTINCLUDE"};
    while (!AtEnd()) {
      const Token& first = Next();
      int line = first.line;
      std::string name = first.kind == Token::kNumber ? std::to_string(first.value) : first.text;
      if (first.kind == Token::kWord && (Upper(name) == "LANGUAGE" || Upper(name) == "STRINGTABLE")) {
        SkipStatement(line, Upper(name) == "STRINGTABLE");
        continue;
      }
      std::string type;
      if (Peek().line == line && (Peek().kind == Token::kWord || Peek().kind == Token::kNumber))
        type = Peek().kind == Token::kNumber ? std::to_string(Next().value) : Upper(Next().text);
      if (visit(name, type)) return;
      bool block = false;
      for (const char* b : blockTypes) block = block || type == b;
      SkipStatement(line, block);
    }
  }

 private:
  const std::vector<Token>& t_;
  std::string* err_;
  size_t pos_ = 0;
};

bool SameName(const std::string& a, const std::string& b) {
  std::string x = Upper(a), y = Upper(b);
  if (!y.empty() && y[0] == '#') y = y.substr(1);
  return x == y;
}

}  // namespace

bool ReadDialogTemplate(const std::string& script, const std::string& name, DlgTemplate* out,
                        std::string* error) {
  std::string err;
  std::vector<Token> tokens = Tokenize(script);
  Parser p(tokens, &err);
  bool found = false, ok = false;
  p.Walk([&](const std::string& resName, const std::string& type) {
    if ((type == "DIALOG" || type == "DIALOGEX") && SameName(resName, name)) {
      found = true;
      *out = DlgTemplate();
      ok = p.Dialog(type == "DIALOGEX", out);
      return true;
    }
    return false;
  });
  if (!found) err = "no dialog named " + name;
  if (error) *error = err;
  return found && ok;
}

std::string FindIconFile(const std::string& script, const std::string& name) {
  std::vector<Token> tokens = Tokenize(script);
  Parser p(tokens, nullptr);
  std::string file;
  p.Walk([&](const std::string& resName, const std::string& type) {
    if (type == "ICON" && SameName(resName, name) && p.Peek().kind == Token::kString) {
      file = p.Next().text;
      return true;
    }
    return false;
  });
  return file;
}

}  // namespace qv
