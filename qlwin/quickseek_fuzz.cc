// Fuzz target: QuickSeek strings, their translation to an FTS5 query, and
// what that query finds.
//
// Input: the search string (internal character set) up to its first NUL, as
// EngSearch gets it. Checked:
//  - the produced query is nothing but our own syntax: parsed back strictly,
//    it is parenthesised AND/OR/NOT over quoted strings, each with at most a
//    fixed column name before it and a prefix star after it, and every
//    string holds a word or phrase of the input as its text;
//  - FTS5 runs it without an error;
//  - it finds what an independent reading of the string finds: each term's
//    documents as FTS5 finds them for the term alone, combined with and, or
//    and not over the indexed documents;
//  - the parser refuses exactly the strings that reading refuses.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "qlwin/search_parse.h"
#include "lib/charset/cp1252.h"
#include "qlwin/textindex_columns.h"

namespace {

using Docs = std::set<int64_t>;

void Check(bool ok, const char* what, std::string_view text, const std::string& detail = "") {
  if (!ok) {
    std::fprintf(stderr, "quickseek fuzz: %s: '%.*s' %s\n", what, static_cast<int>(text.size()),
                 text.data(), detail.c_str());
    std::abort();
  }
}

// ---- the index: a few documents whose texts the words of the corpus hit ---

sqlite3* g_db = nullptr;
Docs g_all;

void Exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(g_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "quickseek fuzz: %s: %s\n", sql.c_str(), err ? err : "");
    std::abort();
  }
}

void OpenIndex() {
  if (sqlite3_open(":memory:", &g_db) != SQLITE_OK) std::abort();
  std::string create = "CREATE VIRTUAL TABLE doc_text USING fts5(";
  for (int i = 0; i < kTextColumnCount; ++i)
    create += (i ? ", " : "") + std::string(kTextColumns[i].column);
  Exec(create + ", tokenize = 'unicode61')");
  struct Row {
    int id;
    int column;
    const char* text;
  } rows[] = {
      {1, 0, "smith and jones meeting"}, {1, 1, "ADMIN"},
      {2, 0, "smith alone"},             {2, 20, "a draft memo"},
      {3, 0, "jones meets smith"},       {3, 4, "CASE17"},
      {4, 21, "the quick brown fox and the lazy dog or not"},
      {5, 2, "MEMO"},                    {5, 0, "caf\xc3\xa9 \xc3\xa9t\xc3\xa9"},
      {6, 3, "WORD"},                    {6, 0, "\"quoted\" name: smith*"},
      {7, 19, "NEAR the end"},
  };
  for (const Row& r : rows) {
    std::string sql = "INSERT INTO doc_text(rowid, " + std::string(kTextColumns[r.column].column) +
                      ") VALUES(" + std::to_string(r.id) + ", ?1)";
    sqlite3_stmt* st;
    if (sqlite3_prepare_v2(g_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
    sqlite3_bind_text(st, 1, r.text, -1, SQLITE_STATIC);
    // Several columns of one document: the later rows update it.
    if (sqlite3_step(st) != SQLITE_DONE) {
      sqlite3_finalize(st);
      sql = "UPDATE doc_text SET " + std::string(kTextColumns[r.column].column) +
            " = ?1 WHERE rowid = " + std::to_string(r.id);
      if (sqlite3_prepare_v2(g_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
      sqlite3_bind_text(st, 1, r.text, -1, SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    }
    sqlite3_finalize(st);
    g_all.insert(r.id);
  }
}

// The documents a MATCH finds; false when FTS5 refuses the query.
bool Match(const std::string& query, Docs* out, std::string* error) {
  sqlite3_stmt* st;
  if (sqlite3_prepare_v2(g_db, "SELECT rowid FROM doc_text WHERE doc_text MATCH ?1", -1, &st,
                         nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_bind_text(st, 1, query.c_str(), -1, SQLITE_TRANSIENT);
  int rc;
  out->clear();
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out->insert(sqlite3_column_int64(st, 0));
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(g_db);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// ---- an independent reading of the QuickSeek string ---------------------------

struct Term {
  std::string column;  // "" = every column
  std::string text;    // internal (Windows-1252)
  bool prefix = false;
  bool operator<(const Term& o) const {
    return std::tie(column, text, prefix) < std::tie(o.column, o.text, o.prefix);
  }
  bool operator==(const Term& o) const {
    return column == o.column && text == o.text && prefix == o.prefix;
  }
};

enum class T { LParen, RParen, And, Or, Not, Term };
struct Token {
  T kind;
  Term term;
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool NoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool Lex(std::string_view s, std::vector<Token>* out) {
  size_t i = 0;
  auto phrase = [&](const std::string& column) {
    size_t close = s.find('"', i + 1);
    if (close == std::string_view::npos) return false;
    std::string body(s.substr(i + 1, close - i - 1));
    i = close + 1;
    if (std::all_of(body.begin(), body.end(), Blank)) return false;
    out->push_back({T::Term, {column, body, false}});
    return true;
  };
  while (true) {
    while (i < s.size() && Blank(s[i])) ++i;
    if (i >= s.size()) return true;
    if (s[i] == '(' || s[i] == ')') {
      out->push_back({s[i] == '(' ? T::LParen : T::RParen, {}});
      ++i;
      continue;
    }
    if (s[i] == '"') {
      if (!phrase("")) return false;
      continue;
    }
    size_t start = i;
    while (i < s.size() && !Blank(s[i]) && s[i] != '(' && s[i] != ')' && s[i] != '"') ++i;
    std::string_view word = s.substr(start, i - start);
    std::string column;
    size_t colon = word.find(':');
    if (colon != std::string_view::npos) {
      for (const TextColumn& c : kTextColumns)
        if (colon > 0 && NoCase(word.substr(0, colon), c.field)) column = c.column;
      if (column.empty()) return false;
      word = word.substr(colon + 1);
      if (word.empty()) {
        if (i < s.size() && s[i] == '"') {
          if (!phrase(column)) return false;
          continue;
        }
        return false;
      }
    } else if (NoCase(word, "and") || NoCase(word, "or") || NoCase(word, "not")) {
      out->push_back({NoCase(word, "and") ? T::And : NoCase(word, "or") ? T::Or : T::Not, {}});
      continue;
    }
    bool prefix = word.size() > 1 && word.back() == '*';
    if (prefix) word.remove_suffix(1);
    if (word == "*") return false;
    out->push_back({T::Term, {column, std::string(word), prefix}});
  }
}

// The documents a term finds alone.
Docs TermDocs(const Term& t) {
  std::string q = t.column.empty() ? "" : t.column + " : ";
  q += '"';
  for (char c : Cp1252ToUtf8(t.text, kReplacementCharacter)) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  q += '"';
  if (t.prefix) q += " *";
  Docs d;
  std::string error;
  Check(Match(q, &d, &error), "FTS5 refuses a single term", t.text, error);
  return d;
}

class Reader {
 public:
  explicit Reader(const std::vector<Token>& t) : t_(t) {}
  bool Run(Docs* out) {
    if (t_.empty()) return false;
    if (!Expr(out, 0)) return false;
    return p_ == t_.size();
  }
  std::vector<Term> terms;

 private:
  bool At(T k) const { return p_ < t_.size() && t_[p_].kind == k; }
  bool Expr(Docs* out, int depth) {
    if (!And(out, depth)) return false;
    while (At(T::Or)) {
      ++p_;
      Docs r;
      if (!And(&r, depth)) return false;
      out->insert(r.begin(), r.end());
    }
    return true;
  }
  bool And(Docs* out, int depth) {
    if (!Unary(out, depth)) return false;
    while (At(T::And) || At(T::Term) || At(T::LParen) || At(T::Not)) {
      if (At(T::And)) ++p_;
      Docs r, both;
      if (!Unary(&r, depth)) return false;
      std::set_intersection(out->begin(), out->end(), r.begin(), r.end(),
                            std::inserter(both, both.end()));
      *out = both;
    }
    return true;
  }
  bool Unary(Docs* out, int depth) {
    if (depth >= 64 || p_ >= t_.size()) return false;
    const Token& tok = t_[p_];
    if (tok.kind == T::Not) {
      ++p_;
      Docs inner;
      if (!Unary(&inner, depth + 1)) return false;
      out->clear();
      std::set_difference(g_all.begin(), g_all.end(), inner.begin(), inner.end(),
                          std::inserter(*out, out->end()));
      return true;
    }
    if (tok.kind == T::LParen) {
      ++p_;
      if (At(T::RParen)) return false;
      if (!Expr(out, depth + 1) || !At(T::RParen)) return false;
      ++p_;
      return true;
    }
    if (tok.kind != T::Term) return false;
    ++p_;
    terms.push_back(tok.term);
    *out = TermDocs(tok.term);
    return true;
  }
  const std::vector<Token>& t_;
  size_t p_ = 0;
};

// ---- the produced query, parsed back strictly ----------------------------------

class Back {
 public:
  explicit Back(const std::string& q) : q_(q) {}
  bool Run() { return Expr() && p_ == q_.size(); }
  std::vector<Term> terms;  // text in UTF-8

 private:
  bool Eat(std::string_view s) {
    if (q_.compare(p_, s.size(), s) != 0) return false;
    p_ += s.size();
    return true;
  }
  // "(" x OP y [OP z ...] ")" with one OP, or a term.
  bool Expr() {
    if (Eat("(")) {
      if (!Expr()) return false;
      std::string op;
      for (const char* o : {" AND ", " OR ", " NOT "})
        if (op.empty() && Eat(o)) op = o;
      if (op.empty() || !Expr()) return false;
      while (Eat(op))
        if (!Expr()) return false;
      return Eat(")");
    }
    Term t;
    for (const TextColumn& c : kTextColumns) {
      std::string filter = std::string(c.column) + " : ";
      if (q_.compare(p_, filter.size(), filter) == 0) {
        t.column = c.column;
        p_ += filter.size();
        break;
      }
    }
    if (!Eat("\"")) return false;
    while (true) {
      if (p_ >= q_.size()) return false;
      char c = q_[p_++];
      if (c == '"') {
        if (p_ < q_.size() && q_[p_] == '"') {
          t.text += '"';
          ++p_;
          continue;
        }
        break;
      }
      t.text += c;
    }
    t.prefix = Eat(" *");
    terms.push_back(t);
    return true;
  }
  const std::string& q_;
  size_t p_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_db == nullptr) OpenIndex();
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));  // EngSearch gets a C string

  QuickSeekQuery query;
  std::string why;
  bool parsed = ParseQuickSeek(text, &query, &why);
  std::vector<Token> tokens;
  Reader reader(tokens);
  Docs expected;
  bool readable = Lex(text, &tokens) && reader.Run(&expected);
  // A string FTS5 could not take nested as its query would be is refused;
  // that needs more than 30 terms (a query's depth is below its term count).
  bool tooDeep = !parsed && readable && why == "the search string is nested too deeply";
  Check(parsed == readable || (tooDeep && reader.terms.size() > 30),
        parsed ? "parsed what the reading refuses" : "refused what reads", text, why);
  if (tooDeep) return 0;
  if (!parsed) {
    Check(!why.empty(), "a refusal without a reason", text);
    return 0;
  }

  // Our syntax only, and exactly the input's terms.
  Back back(query.match);
  Check(back.Run(), "the query is not our own syntax", text, query.match);
  std::vector<Term> want = reader.terms;
  for (Term& t : want) t.text = Cp1252ToUtf8(t.text, kReplacementCharacter);
  std::vector<Term> got = back.terms;
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  Check(got == want, "the query's terms are not the input's", text, query.match);

  // FTS5 runs it, and it finds what the reading finds.
  Docs found;
  std::string error;
  Check(Match(query.match, &found, &error), "FTS5 refuses the query", text,
        query.match + " : " + error);
  if (query.complement) {
    Docs rest;
    std::set_difference(g_all.begin(), g_all.end(), found.begin(), found.end(),
                        std::inserter(rest, rest.end()));
    found = rest;
  }
  Check(found == expected, "the query finds other documents than the string asks for", text,
        query.match);
  return 0;
}
