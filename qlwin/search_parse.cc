/*
 * Turns a QuickSeek string into one FTS5 query text plus a flag saying whether the hits are its
 * matches or all the other indexed documents. A recursive-descent parser holds one token of
 * lookahead, and each grammar method leaves that token on the first one it did not use. Terms
 * become quoted FTS5 strings as they are read, and the query text is built bottom-up while the
 * calls return, so no tree is kept. The first failure stores its reason in the parser, and a false
 * return carries it straight out to the caller.
 */
#include "qlwin/search_parse.h"

#include <algorithm>

#include "lib/charset/cp1252.h"
#include "qlwin/textindex_columns.h"

namespace {

// Bounds the recursion of the parser, so a long run of "(" or "not" ends in an error instead of
// using up the stack. It counts what was typed, so redundant parentheses count here though they
// add nothing to the FTS5 query.
constexpr int kMaxDepth = 64;       // nested parentheses and nots of the string
constexpr int kMaxQueryDepth = 30;  // nested parentheses of the FTS5 query

// End also serves Next as "no keyword recognised yet", since a fresh Token starts with it.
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
    // Expr stops at a ")" it did not open, so one left over here has no partner, as in "a)".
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
  // A compound one is a chain in parentheses, "(x OP y OP z)", of one
  // operator: a chain joined by its own operator grows instead of nesting,
  // since FTS5's parser refuses expressions nested about 32 deep.
  struct Node {
    bool neg = false;
    std::string fts;
    std::string op;    // the chain's operator; empty for a term
    std::string body;  // the chain without its parentheses
    // A lone term has 0, (a AND b) has 1 and (a OR (b AND c)) has 2.
    int depth = 0;     // parentheses around the deepest term
  };

  bool Fail(std::string* why) {
    *why = error_;
    return false;
  }

  // x OP y. AND and OR chains take in a chain of their own operator on
  // either side; NOT, which is not associative, only on its left.
  static Node Join(bool neg, const Node& x, const char* op, const Node& y) {
    // A term has an empty op and so never merges. The right side of NOT keeps its parentheses
    // because a NOT (b NOT c) and a NOT b NOT c find different documents.
    bool mergeLeft = x.op == op, mergeRight = y.op == op && y.op != "NOT";
    Node r;
    r.neg = neg;
    r.op = op;
    r.body = (mergeLeft ? x.body : x.fts) + " " + op + " " + (mergeRight ? y.body : y.fts);
    r.fts = "(" + r.body + ")";
    // A merged chain loses its own parentheses, hence the minus 1. Joining (a AND b) with c by AND
    // gives 1 + max(1 - 1, 0) = 1, so a long chain stays at depth 1.
    r.depth = 1 + std::max(mergeLeft ? x.depth - 1 : x.depth, mergeRight ? y.depth - 1 : y.depth);
    return r;
  }

  // Joins b onto a by set algebra, since a side with neg set stands for everything its fts does
  // not match. For "a or not b" the documents left out are those with b but without a, so the
  // result is the complement of (b NOT a).
  bool Combine(bool is_and, Node* a, Node b) {
    Node r;
    if (is_and) {
      if (!a->neg && !b.neg) r = Join(false, *a, "AND", b);
      else if (!a->neg) r = Join(false, *a, "NOT", b);
      else if (!b.neg) r = Join(false, b, "NOT", *a);
      else r = Join(true, *a, "OR", b);
    } else {
      if (!a->neg && !b.neg) r = Join(false, *a, "OR", b);
      else if (a->neg && b.neg) r = Join(true, *a, "AND", b);
      else if (!a->neg) r = Join(true, b, "NOT", *a);
      else r = Join(true, *a, "NOT", b);
    }
    // Checked after every join, so a query FTS5 would refuse is turned down here with a readable
    // reason.
    if (r.depth > kMaxQueryDepth) {
      error_ = "the search string is nested too deeply";
      return false;
    }
    *a = std::move(r);
    return true;
  }

  bool Expr(Node* out, int depth) {
    Node left;
    if (!AndExpr(&left, depth)) return false;
    while (tok_.kind == Tok::Or) {
      if (!Next()) return false;
      Node right;
      if (!AndExpr(&right, depth)) return false;
      if (!Combine(false, &left, std::move(right))) return false;
    }
    *out = std::move(left);
    return true;
  }

  bool AndExpr(Node* out, int depth) {
    Node left;
    if (!Unary(&left, depth)) return false;
    // Anything that can start an operand continues the chain without an "and". "or", ")" and the
    // end stop it and are left in tok_ for the caller.
    while (true) {
      if (tok_.kind == Tok::And) {
        if (!Next()) return false;
      } else if (tok_.kind != Tok::Term && tok_.kind != Tok::LParen && tok_.kind != Tok::Not) {
        break;
      }
      Node right;
      if (!Unary(&right, depth)) return false;
      if (!Combine(true, &left, std::move(right))) return false;
    }
    *out = std::move(left);
    return true;
  }

  // Each "not" and each "(" adds one to depth, while Expr and AndExpr pass it on unchanged.
  bool Unary(Node* out, int depth) {
    if (depth >= kMaxDepth) {
      error_ = "the search string is nested too deeply";
      return false;
    }
    switch (tok_.kind) {
      case Tok::Not: {
        if (!Next()) return false;
        if (!Unary(out, depth + 1)) return false;
        // Only the flag flips and the query text stays as it is, so "not not a" is plain a again.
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
        *out = Node{};
        // The text has to be taken before Next, which overwrites tok_.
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
    // At the end of the text this empty token is the End token, so calling Next again there is
    // harmless.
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
    // Only a word without a colon can be a keyword, so "name:and" looks for the word "and". The
    // first colon splits, and later ones belong to the value.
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
    // A phrase must follow the colon directly. In "name: x" the blank ends the word, so the field
    // has nothing to search for and the string is refused.
    if (pos_ < s_.size() && s_[pos_] == '"') return Phrase(column);
    error_ = "nothing to search for after \"" + std::string(word) + "\"";
    return false;
  }

  bool Word(std::string_view word, std::string_view column) {
    bool prefix = false;
    std::string_view body = word;
    // The size test keeps a single "*" whole for the check below, which also catches "**" once its
    // last star is removed.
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
    // The star goes outside the quotes, where FTS5 reads it as a prefix mark. Inside them, as in
    // "a*b", it is just text.
    tok_.fts = Filter(column) + QuoteFts(body) + (prefix ? " *" : "");
    return true;
  }

  bool Phrase(std::string_view column) {
    // There is no escape for a quote inside a phrase. The next one closes it, and a quote right
    // after that opens another phrase.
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
