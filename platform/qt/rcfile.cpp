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

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits a script into tokens, each with the line it starts on.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s), n_(s.size()) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    while (SkipBlanks()) out.push_back(ReadToken());
    Token end;
    end.line = line_ + 1;
    out.push_back(end);
    return out;
  }

 private:
  bool At(char a, char b) const { return s_[i_] == a && i_ + 1 < n_ && s_[i_ + 1] == b; }
  void SkipLine() {
    while (i_ < n_ && s_[i_] != '\n') ++i_;
  }
  void SkipBlockComment() {
    i_ += 2;
    while (i_ + 1 < n_ && !(s_[i_] == '*' && s_[i_ + 1] == '/')) {
      if (s_[i_] == '\n') ++line_;
      ++i_;
    }
    i_ += 2;
  }

  // Passes over white space, comments and preprocessor lines; false at the
  // end of the script.
  bool SkipBlanks() {
    while (i_ < n_) {
      char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
        lineStart_ = true;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
      } else if (lineStart_ && c == '#') {  // preprocessor lines belong to windres
        SkipLine();
      } else {
        lineStart_ = false;
        if (At('/', '/')) SkipLine();
        else if (At('/', '*')) SkipBlockComment();
        else return true;
      }
    }
    return false;
  }

  Token ReadToken() {
    Token t;
    t.line = line_;
    char c = s_[i_];
    if (c == '"') {
      ReadString(&t);
    } else if (IsDigit(c)) {
      ReadNumber(&t);
    } else if (IsWordStart(c)) {
      t.kind = Token::kWord;
      while (i_ < n_ && IsWordChar(s_[i_])) t.text += s_[i_++];
    } else {
      t.kind = Token::kPunct;
      t.text = std::string(1, c);
      ++i_;
    }
    return t;
  }

  void ReadString(Token* t) {
    t->kind = Token::kString;
    ++i_;
    while (i_ < n_) {
      if (s_[i_] == '"') {
        if (i_ + 1 < n_ && s_[i_ + 1] == '"') {  // "" is a quote inside the text
          t->text += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      if (s_[i_] == '\\' && i_ + 1 < n_) {
        char e = s_[i_ + 1];
        t->text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        i_ += 2;
        continue;
      }
      t->text += s_[i_++];
    }
  }

  void ReadNumber(Token* t) {
    t->kind = Token::kNumber;
    char* end = nullptr;
    t->value = std::strtoll(s_.c_str() + i_, &end, 0);
    i_ = static_cast<size_t>(end - s_.c_str());
    while (i_ < n_ && (s_[i_] == 'L' || s_[i_] == 'l' || s_[i_] == 'U' || s_[i_] == 'u')) ++i_;
  }

  const std::string& s_;
  const size_t n_;
  size_t i_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

std::vector<Token> Tokenize(const std::string& s) { return Lexer(s).Run(); }

// The names a script may use, with the values the layer's header gives them.
#define QV_SYMBOL(name) \
  { #name, static_cast < DWORD>(name) }
const std::map<std::string, DWORD>& Symbols() {
  static const std::map<std::string, DWORD> table = {
      QV_SYMBOL(WS_OVERLAPPED),
      QV_SYMBOL(WS_POPUP),
      QV_SYMBOL(WS_CHILD),
      QV_SYMBOL(WS_MINIMIZE),
      QV_SYMBOL(WS_VISIBLE),
      QV_SYMBOL(WS_DISABLED),
      QV_SYMBOL(WS_CLIPSIBLINGS),
      QV_SYMBOL(WS_CLIPCHILDREN),
      QV_SYMBOL(WS_MAXIMIZE),
      QV_SYMBOL(WS_CAPTION),
      QV_SYMBOL(WS_BORDER),
      QV_SYMBOL(WS_DLGFRAME),
      QV_SYMBOL(WS_VSCROLL),
      QV_SYMBOL(WS_HSCROLL),
      QV_SYMBOL(WS_SYSMENU),
      QV_SYMBOL(WS_THICKFRAME),
      QV_SYMBOL(WS_GROUP),
      QV_SYMBOL(WS_TABSTOP),
      QV_SYMBOL(WS_MINIMIZEBOX),
      QV_SYMBOL(WS_MAXIMIZEBOX),
      QV_SYMBOL(WS_EX_DLGMODALFRAME),
      QV_SYMBOL(WS_EX_TOPMOST),
      QV_SYMBOL(WS_EX_TOOLWINDOW),
      QV_SYMBOL(WS_EX_CLIENTEDGE),
      QV_SYMBOL(WS_EX_STATICEDGE),
      QV_SYMBOL(WS_EX_APPWINDOW),
      QV_SYMBOL(DS_ABSALIGN),
      QV_SYMBOL(DS_SYSMODAL),
      QV_SYMBOL(DS_3DLOOK),
      QV_SYMBOL(DS_FIXEDSYS),
      QV_SYMBOL(DS_NOFAILCREATE),
      QV_SYMBOL(DS_LOCALEDIT),
      QV_SYMBOL(DS_SETFONT),
      QV_SYMBOL(DS_MODALFRAME),
      QV_SYMBOL(DS_NOIDLEMSG),
      QV_SYMBOL(DS_SETFOREGROUND),
      QV_SYMBOL(DS_CONTROL),
      QV_SYMBOL(DS_CENTER),
      QV_SYMBOL(DS_CENTERMOUSE),
      QV_SYMBOL(DS_CONTEXTHELP),
      QV_SYMBOL(DS_SHELLFONT),
      QV_SYMBOL(BS_PUSHBUTTON),
      QV_SYMBOL(BS_DEFPUSHBUTTON),
      QV_SYMBOL(BS_CHECKBOX),
      QV_SYMBOL(BS_AUTOCHECKBOX),
      QV_SYMBOL(BS_RADIOBUTTON),
      QV_SYMBOL(BS_3STATE),
      QV_SYMBOL(BS_AUTO3STATE),
      QV_SYMBOL(BS_GROUPBOX),
      QV_SYMBOL(BS_AUTORADIOBUTTON),
      QV_SYMBOL(BS_LEFTTEXT),
      QV_SYMBOL(BS_LEFT),
      QV_SYMBOL(BS_RIGHT),
      QV_SYMBOL(BS_CENTER),
      QV_SYMBOL(BS_TOP),
      QV_SYMBOL(BS_BOTTOM),
      QV_SYMBOL(BS_VCENTER),
      QV_SYMBOL(BS_MULTILINE),
      QV_SYMBOL(BS_FLAT),
      QV_SYMBOL(LBS_NOTIFY),
      QV_SYMBOL(LBS_SORT),
      QV_SYMBOL(LBS_NOREDRAW),
      QV_SYMBOL(LBS_MULTIPLESEL),
      QV_SYMBOL(LBS_HASSTRINGS),
      QV_SYMBOL(LBS_USETABSTOPS),
      QV_SYMBOL(LBS_NOINTEGRALHEIGHT),
      QV_SYMBOL(LBS_EXTENDEDSEL),
      QV_SYMBOL(LBS_DISABLENOSCROLL),
      QV_SYMBOL(LBS_STANDARD),
      QV_SYMBOL(LVS_REPORT),
      QV_SYMBOL(LVS_SINGLESEL),
      QV_SYMBOL(LVS_SHOWSELALWAYS),
      QV_SYMBOL(LVS_SORTASCENDING),
      QV_SYMBOL(LVS_NOSORTHEADER),
      QV_SYMBOL(SS_LEFT),
      QV_SYMBOL(SS_CENTER),
      QV_SYMBOL(SS_RIGHT),
      QV_SYMBOL(SS_NOPREFIX),
      QV_SYMBOL(ES_AUTOHSCROLL),
  };
  return table;
}
#undef QV_SYMBOL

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
      if (negate) v &= ~term;
      else v |= term;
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
      if (IsBegin()) ++depth;
      else if (IsEndBlock()) --depth;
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
    while (Peek().kind == Token::kWord && Symbols().find(Peek().text) == Symbols().end() && !IsBegin()) Next();
    if (!Int(&d->x) || !Comma() || !Int(&d->y) || !Comma() || !Int(&d->cx) || !Comma() || !Int(&d->cy)) return false;
    if (ex && IsPunct(",")) {  // help id
      Next();
      int help = 0;
      if (!Int(&help)) return false;
    }
    d->style = WS_POPUP | WS_BORDER | WS_SYSMENU;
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
    if (haveCaption && !haveStyle) d->style |= WS_CAPTION;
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
    const DWORD kChildVisible = WS_CHILD | WS_VISIBLE;
    if (w == "CONTROL") {
      c->style = kChildVisible;
      if (!Text(&c->text) || !Comma() || !Int(&c->id) || !Comma()) return false;
      if (Peek().kind == Token::kString || Peek().kind == Token::kWord) c->cls = Next().text;
      else return Fail("control class expected");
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
          {"PUSHBUTTON", "Button", WS_TABSTOP | BS_PUSHBUTTON, true},
          {"DEFPUSHBUTTON", "Button", WS_TABSTOP | BS_DEFPUSHBUTTON, true},
          {"CHECKBOX", "Button", WS_TABSTOP | BS_CHECKBOX, true},
          {"AUTOCHECKBOX", "Button", WS_TABSTOP | BS_AUTOCHECKBOX, true},
          {"GROUPBOX", "Button", BS_GROUPBOX, true},
          {"LTEXT", "Static", WS_GROUP | SS_LEFT, true},
          {"CTEXT", "Static", WS_GROUP | SS_CENTER, true},
          {"RTEXT", "Static", WS_GROUP | SS_RIGHT, true},
          {"LISTBOX", "ListBox", WS_BORDER | LBS_NOTIFY, false},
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
    if (!Int(&c->x) || !Comma() || !Int(&c->y) || !Comma() || !Int(&c->cx) || !Comma() || !Int(&c->cy)) return false;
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
    c->id = LOWORD(c->id);
    return true;
  }

  // Walks the top-level statements; for each resource calls visit(name, type,
  // line), which either consumes it (returns true) or leaves it to be skipped.
  template <class Visit>
  void Walk(Visit visit) {
    static const char* blockTypes[] = {"DIALOG",      "DIALOGEX",     "MENU",   "MENUEX",     "STRINGTABLE",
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

bool ReadDialogTemplate(const std::string& script, const std::string& name, DlgTemplate* out, std::string* error) {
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

std::vector<std::string> DialogNames(const std::string& script) {
  std::vector<Token> tokens = Tokenize(script);
  Parser p(tokens, nullptr);
  std::vector<std::string> names;
  p.Walk([&](const std::string& resName, const std::string& type) {
    if (type == "DIALOG" || type == "DIALOGEX") names.push_back(resName);
    return false;
  });
  return names;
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
