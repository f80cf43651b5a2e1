// tsvector and tsquery texts for the PostgreSQL text index (qlwin/pg_text.h).
#include "qlwin/pg_text.h"

#include <sqlite3.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "lib/charset/cp1252.h"
#include "qlwin/textindex_columns.h"

namespace {

// Turns a document's fields into tsvector text and a parsed query into tsquery text. Both
// directions send their words through one shared tokenizer and the same field tags, so a search
// term comes out spelled like the stored token it has to match. For a document, each token goes
// through a callback into an Entry, which merges repeats and keeps count of the size before the
// text is written out. For a query, the expression is copied as it stands and each @n in it is
// replaced by the tokens of term n.
constexpr int kMaxPosition = 16383;        // the largest position a tsvector keeps
constexpr size_t kMaxPositions = 256;      // positions kept per token
constexpr size_t kMaxLexeme = 2047;        // bytes of one token
constexpr size_t kEntryBudget = 1000000;   // bytes of one entry (a tsvector holds 1 MiB)
constexpr int kFieldGap = 2;               // positions between two fields

// SQLite's unicode61 tokenizer, from a private in-memory connection.
class Tokenizer {
 public:
  static Tokenizer& Get() {
    static Tokenizer& t = *new Tokenizer;  // never destroyed: used up to exit
    return t;
  }

  // The callback runs with mu_ held, so it must not tokenize again: the mutex is not recursive and
  // the call would deadlock. It should copy the token if it keeps it, as the view is only good
  // during the callback.
  bool Run(std::string_view text, void (*each)(void*, std::string_view), void* ctx) {
    std::lock_guard<std::mutex> lk(mu_);
    if (tok_ == nullptr) return false;
    Call call{each, ctx};
    return api_.xTokenize(tok_, &call, FTS5_TOKENIZE_DOCUMENT, text.data(),
                          static_cast<int>(text.size()), &Token) == SQLITE_OK;
  }

 private:
  struct Call {
    void (*each)(void*, std::string_view);
    void* ctx;
  };

  static int Token(void* ctx, int, const char* token, int n, int, int) {
    auto* call = static_cast<Call*>(ctx);
    call->each(call->ctx, std::string_view(token, static_cast<size_t>(n)));
    return SQLITE_OK;
  }

  // Each failure here leaves tok_ null, which Run reports as false. db_ stays open because the
  // tokenizer comes from that connection.
  Tokenizer() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
    fts5_api* fts = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &s, nullptr) == SQLITE_OK) {
      // fts5() hands its API back by writing through this bound pointer. With another type string
      // than "fts5_api_ptr" it would write nothing and fts would stay null.
      sqlite3_bind_pointer(s, 1, &fts, "fts5_api_ptr", nullptr);
      sqlite3_step(s);
    }
    sqlite3_finalize(s);
    void* user = nullptr;
    if (fts == nullptr || fts->xFindTokenizer(fts, "unicode61", &user, &api_) != SQLITE_OK) return;
    if (api_.xCreate(user, nullptr, 0, &tok_) != SQLITE_OK) tok_ = nullptr;
  }

  std::mutex mu_;
  sqlite3* db_ = nullptr;
  fts5_tokenizer api_ = {};
  Fts5Tokenizer* tok_ = nullptr;
};

// A token in the tsvector and tsquery syntax: quoted, with quotes doubled
// and backslashes escaped.
void AppendLexeme(std::string* out, std::string_view lexeme) {
  // For example, a'b\c is written as 'a''b\\c'.
  out->push_back('\'');
  for (char c : lexeme) {
    if (c == '\'') out->push_back('\'');
    if (c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('\'');
}

// The entry being built: its lexemes in the order first seen.
class Entry {
 public:
  // The lexeme is stored before its position is checked, so one first seen past the last position
  // is still written, without positions. Costs are estimates: "cat" takes 3 + 4, its first
  // position 4 and each later one 2.
  void Add(const std::string& lexeme, int position) {
    if (lexeme.size() > kMaxLexeme) return;
    auto it = index_.find(lexeme);
    if (it == index_.end()) {
      size_t cost = lexeme.size() + 4;
      if (size_ + cost > kEntryBudget) return;  // the entry is full: the rest stays out
      size_ += cost;
      // The index is taken before the push, so it names the slot filled next. An index stays valid
      // when the vector grows, where a pointer would not.
      it = index_.emplace(lexeme, lexemes_.size()).first;
      lexemes_.push_back({lexeme, {}});
    }
    std::vector<int>& pos = lexemes_[it->second].positions;
    if (position > kMaxPosition || pos.size() >= kMaxPositions) return;
    size_t cost = pos.empty() ? 4 : 2;
    if (size_ + cost > kEntryBudget) return;
    size_ += cost;
    pos.push_back(position);
  }

  std::string Text() const {
    std::string out;
    for (const auto& l : lexemes_) {
      if (!out.empty()) out.push_back(' ');
      AppendLexeme(&out, l.text);
      for (size_t i = 0; i < l.positions.size(); ++i) {
        out.push_back(i == 0 ? ':' : ',');
        out += std::to_string(l.positions[i]);
      }
    }
    return out;
  }

 private:
  struct Lexeme {
    std::string text;
    std::vector<int> positions;
  };
  std::vector<Lexeme> lexemes_;
  std::unordered_map<std::string, size_t> index_;
  size_t size_ = 0;
};

std::string FieldTag(int column) { return std::string(1, static_cast<char>('a' + column)) + ":"; }

}  // namespace

bool Unicode61Tokens(std::string_view utf8, void (*each)(void* ctx, std::string_view token),
                     void* ctx) {
  return Tokenizer::Get().Run(utf8, each, ctx);
}

std::string TsVectorText(const TextColumns& cols) {
  struct State {
    Entry entry;
    std::string tag;
    int position = 1;
    bool any = false;
  } st;
  for (int i = 0; i < kTextColumnCount; ++i) {
    if (cols[i].empty()) continue;
    st.tag = FieldTag(i);
    st.any = false;
    Unicode61Tokens(
        cols[i],
        [](void* ctx, std::string_view token) {
          auto* s = static_cast<State*>(ctx);
          std::string lexeme(token);
          s->entry.Add(lexeme, s->position);
          // Both forms share one position, so phrases work with and without a field.
          s->entry.Add(s->tag + lexeme, s->position);
          ++s->position;
          s->any = true;
        },
        &st);
    // Two tokens in the first field take 1 and 2, and the next field starts at 5, too far for <->,
    // which needs neighbours. A field without tokens adds no gap.
    if (st.any) st.position += kFieldGap;
  }
  return st.entry.Text();
}

std::string TsQueryText(const QuickSeekQuery& query) {
  std::string out;
  const std::string& e = query.expression;
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] != '@') {
      out.push_back(e[i]);
      continue;
    }
    size_t end = i + 1;
    while (end < e.size() && e[end] >= '0' && e[end] <= '9') ++end;
    size_t n = static_cast<size_t>(std::strtoul(e.substr(i + 1, end - i - 1).c_str(), nullptr, 10));
    // The loop's own ++i then lands just after the digits: in "@12&@3" i becomes 2 and the next
    // character read is the &.
    i = end - 1;
    if (n >= query.terms.size()) continue;  // never: the parser numbers its own terms
    const QuickSeekTerm& term = query.terms[n];
    std::vector<std::string> tokens;
    Unicode61Tokens(
        Cp1252ToUtf8(term.text, kReplacementCharacter),
        [](void* ctx, std::string_view token) {
          static_cast<std::vector<std::string>*>(ctx)->emplace_back(token);
        },
        &tokens);
    // Something must still be written here, or an operator in the expression would lose its
    // operand.
    if (tokens.empty()) {
      // No token: nothing matches (":" alone is no token of any entry).
      out += "':'";
      continue;
    }
    std::string tag = term.column >= 0 ? FieldTag(term.column) : std::string();
    // A term of several tokens becomes a phrase, as in ('c:foo' <-> 'c:bar'). The parentheses keep
    // it one operand, since a ! before it would otherwise bind to the first token only.
    if (tokens.size() > 1) out.push_back('(');
    for (size_t t = 0; t < tokens.size(); ++t) {
      if (t > 0) out += " <-> ";
      AppendLexeme(&out, tag + tokens[t]);
    }
    // Only the last token is a prefix; those before it must match whole.
    if (term.prefix) out += ":*";
    if (tokens.size() > 1) out.push_back(')');
  }
  return out;
}
