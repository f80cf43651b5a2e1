#include "qlwin/search_parse.h"

#include "lib/charset/cp1252.h"
#include "qlwin/textindex_columns.h"

namespace {

constexpr int kMaxDepth = 64;

enum class Tok { End, LParen, RParen, And, Or, Not, Term };

struct Token {
  Tok kind = Tok::End;
  std::string fts;  // Term: the quoted FTS5 string with its column filter
  std::string shown;  // what the user wrote, for messages
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An FTS5 string: the text between double quotes, inner quotes doubled.
std::string QuoteFts(std::string_view internal_text) {
  std::string utf8 = Cp1252ToUtf8(internal_text, kReplacementCharacter);
  std::string q = "\"";
  for (char c : utf8) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool Run(QuickSeekQuery* out, std::string* why) {
    if (!Next()) return Fail(why);
    if (tok_.kind == Tok::End) {
      error_ = "the search string is empty";
      return Fail(why);
    }
    Node n;
    if (!Expr(&n, 0)) return Fail(why);
    if (tok_.kind == Tok::RParen) {
      error_ = "\")\" without \"(\"";
      return Fail(why);
    }
    if (tok_.kind != Tok::End) {
      error_ = "unexpected \"" + tok_.shown + "\"";
      return Fail(why);
    }
    out->match = std::move(n.fts);
    out->complement = n.neg;
    return true;
  }

 private:
  // A sub-expression as one FTS5 expression, or as the complement of one.
  struct Node {
    bool neg = false;
    std::string fts;
  };

  bool Fail(std::string* why) {
    *why = error_;
    return false;
  }

  static Node Combine(bool is_and, Node a, Node b) {
    auto join = [](const std::string& x, const char* op, const std::string& y) {
      return "(" + x + " " + op + " " + y + ")";
    };
    Node r;
    if (is_and) {
      if (!a.neg && !b.neg) r = {false, join(a.fts, "AND", b.fts)};
      else if (!a.neg) r = {false, join(a.fts, "NOT", b.fts)};
      else if (!b.neg) r = {false, join(b.fts, "NOT", a.fts)};
      else r = {true, join(a.fts, "OR", b.fts)};
    } else {
      if (!a.neg && !b.neg) r = {false, join(a.fts, "OR", b.fts)};
      else if (a.neg && b.neg) r = {true, join(a.fts, "AND", b.fts)};
      else if (!a.neg) r = {true, join(b.fts, "NOT", a.fts)};
      else r = {true, join(a.fts, "NOT", b.fts)};
    }
    return r;
  }

  bool Expr(Node* out, int depth) {
    Node left;
    if (!AndExpr(&left, depth)) return false;
    while (tok_.kind == Tok::Or) {
      if (!Next()) return false;
      Node right;
      if (!AndExpr(&right, depth)) return false;
      left = Combine(false, std::move(left), std::move(right));
    }
    *out = std::move(left);
    return true;
  }

  bool AndExpr(Node* out, int depth) {
    Node left;
    if (!Unary(&left, depth)) return false;
    while (true) {
      if (tok_.kind == Tok::And) {
        if (!Next()) return false;
      } else if (tok_.kind != Tok::Term && tok_.kind != Tok::LParen && tok_.kind != Tok::Not) {
        break;
      }
      Node right;
      if (!Unary(&right, depth)) return false;
      left = Combine(true, std::move(left), std::move(right));
    }
    *out = std::move(left);
    return true;
  }

  bool Unary(Node* out, int depth) {
    if (depth >= kMaxDepth) {
      error_ = "the search string is nested too deeply";
      return false;
    }
    switch (tok_.kind) {
      case Tok::Not: {
        if (!Next()) return false;
        if (!Unary(out, depth + 1)) return false;
        out->neg = !out->neg;
        return true;
      }
      case Tok::LParen: {
        if (!Next()) return false;
        if (tok_.kind == Tok::RParen) {
          error_ = "empty parentheses";
          return false;
        }
        if (!Expr(out, depth + 1)) return false;
        if (tok_.kind != Tok::RParen) {
          error_ = "missing \")\"";
          return false;
        }
        return Next();
      }
      case Tok::Term: {
        out->neg = false;
        out->fts = std::move(tok_.fts);
        return Next();
      }
      case Tok::End:
        error_ = "the search string ends where a word was expected";
        return false;
      default:
        error_ = "\"" + tok_.shown + "\" where a word was expected";
        return false;
    }
  }

  // Reads the next token into tok_.
  bool Next() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    tok_ = Token{};
    if (pos_ >= s_.size()) return true;
    char c = s_[pos_];
    if (c == '(' || c == ')') {
      tok_.kind = c == '(' ? Tok::LParen : Tok::RParen;
      tok_.shown = std::string(1, c);
      ++pos_;
      return true;
    }
    if (c == '"') return Phrase("");
    size_t start = pos_;
    while (pos_ < s_.size() && !IsBlank(s_[pos_]) && s_[pos_] != '(' && s_[pos_] != ')' &&
           s_[pos_] != '"')
      ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
      if (AsciiEqualNoCase(word, "and")) tok_.kind = Tok::And;
      else if (AsciiEqualNoCase(word, "or")) tok_.kind = Tok::Or;
      else if (AsciiEqualNoCase(word, "not")) tok_.kind = Tok::Not;
      if (tok_.kind != Tok::End) {
        tok_.shown = std::string(word);
        return true;
      }
      return Word(word, "");
    }
    std::string_view field = word.substr(0, colon);
    std::string_view value = word.substr(colon + 1);
    std::string_view column;
    for (const TextColumn& tc : kTextColumns)
      if (!field.empty() && AsciiEqualNoCase(field, tc.field)) column = tc.column;
    if (column.empty()) {
      error_ = "unknown field \"" + std::string(field) + "\" in \"" + std::string(word) + "\"";
      return false;
    }
    if (!value.empty()) return Word(value, column);
    if (pos_ < s_.size() && s_[pos_] == '"') return Phrase(column);
    error_ = "nothing to search for after \"" + std::string(word) + "\"";
    return false;
  }

  bool Word(std::string_view word, std::string_view column) {
    bool prefix = false;
    std::string_view body = word;
    if (body.size() > 1 && body.back() == '*') {
      prefix = true;
      body.remove_suffix(1);
    }
    if (body == "*") {
      error_ = "\"*\" alone is not a word";
      return false;
    }
    tok_.kind = Tok::Term;
    tok_.shown = std::string(word);
    tok_.fts = Filter(column) + QuoteFts(body) + (prefix ? " *" : "");
    return true;
  }

  bool Phrase(std::string_view column) {
    size_t close = s_.find('"', pos_ + 1);
    if (close == std::string_view::npos) {
      error_ = "a phrase has no closing double quote";
      return false;
    }
    std::string_view body = s_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    bool blank = true;
    for (char ch : body) blank = blank && IsBlank(ch);
    if (blank) {
      error_ = "empty phrase \"\"";
      return false;
    }
    tok_.kind = Tok::Term;
    tok_.shown.assign(1, '"');
    tok_.shown.append(body);
    tok_.shown.push_back('"');
    tok_.fts = Filter(column) + QuoteFts(body);
    return true;
  }

  static std::string Filter(std::string_view column) {
    return column.empty() ? std::string() : std::string(column) + " : ";
  }

  std::string_view s_;
  size_t pos_ = 0;
  Token tok_;
  std::string error_;
};

}  // namespace

bool ParseQuickSeek(std::string_view text, QuickSeekQuery* out, std::string* why) {
  Parser p(text);
  return p.Run(out, why);
}
