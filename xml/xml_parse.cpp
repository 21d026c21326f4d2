#include "xml/xml_parse.h"

#include <new>

namespace {

// States of the reader.
constexpr int32_t kBeforeTag = 10001;
constexpr int32_t kTagName = 10002;
constexpr int32_t kAttributes = 10003;
constexpr int32_t kContent = 10004;
constexpr int32_t kElementContent = 10005;

bool IsSkipByte(unsigned char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == 0; }

bool IsTrimByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void Trim(std::string& s) {
  size_t end = s.size();
  while (end > 0 && IsTrimByte(s[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && IsTrimByte(s[begin])) ++begin;
  if (end < s.size()) s.erase(end);
  if (begin > 0) s.erase(0, begin);
}

bool HasNonBlank(const std::string& s) {
  for (char c : s) {
    if (!IsTrimByte(c)) return true;
  }
  return false;
}

// Bytes that no rule looks at (beyond the default append) in any state.
bool IsPlainByte(unsigned char c) {
  switch (c) {
    case '<': case '>': case '-': case '?': case '!': case ' ': case '/':
    case '\0': case '\r': case '\n': case '\t':
      return false;
    default:
      return true;
  }
}

void DropLast(std::string& s, size_t count) { s.erase(s.size() - (count < s.size() ? count : s.size())); }

}  // namespace

CXMLStream::CXMLStream(std::FILE* file, size_t blockBytes) : file_(file), blockBytes_(blockBytes > 0 ? blockBytes : 1) {
  if (file_ == nullptr) ended_ = true;
}

CXMLStream::CXMLStream(std::string_view bytes) : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

bool CXMLStream::Refill() {
  if (ended_ || file_ == nullptr) {
    ended_ = true;
    return false;
  }
  if (buffer_.empty()) buffer_.resize(blockBytes_);
  const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got == 0) {
    // End of file or a read error: either way nothing more will come.
    ended_ = true;
    return false;
  }
  pos_ = buffer_.data();
  end_ = pos_ + got;
  return true;
}

struct CXMLObject::Context {
  CXMLStream* Stream = nullptr;
  CXMLChildSink* Sink = nullptr;
  bool DocumentCandidate = false;  // the top-level node being read would be the second one kept
};

void CXMLObject::Clear() {
  Name.clear();
  Attributes.clear();
  Text.clear();
  Kind = kEmpty;
  Closed = 0;
  Children.clear();
}

void CXMLObject::ParseTopLevel(CXMLStream& stream, CXMLChildSink* sink) {
  Context context;
  context.Stream = &stream;
  context.Sink = sink;
  while (!stream.Ended()) {
    auto node = std::make_unique<CXMLObject>();
    context.DocumentCandidate = Children.size() == 1;
    node->ParseAt(context, kBeforeTag, -1, 1, 0);
    if (!node->Name.empty() || !node->Attributes.empty()) Children.push_back(std::move(node));
  }
}

void CXMLObject::Parse(CXMLStream& stream, int32_t state, int pending, const std::string& initialName) {
  Name = initialName;
  Context context;
  context.Stream = &stream;
  ParseAt(context, state, pending, 1, Children.size());
}

void CXMLObject::ParseAt(Context& context, int32_t state, int pending, int depth, size_t keep) {
  size_t used = keep < Children.size() ? keep : Children.size();
  Attributes.clear();
  Text.clear();
  EndText.clear();
  Kind = kElement;
  Closed = 0;
  CXMLStream& stream = *context.Stream;

  unsigned char p1 = 0, p2 = 0, p3 = 0;
  unsigned char current = pending < 0 ? 0 : static_cast<unsigned char>(pending);
  for (;;) {
    p3 = p2;
    p2 = p1;
    p1 = current;
    unsigned char c = 0;
    if (!stream.Next(&c)) break;
    if (c == 0 || ((state == kBeforeTag || state == kElementContent) && IsSkipByte(c))) {
      bool more = true;
      while (more && IsSkipByte(c)) more = stream.Next(&c);
      if (!more) break;
    }
    current = c;

    bool handled = false;
    bool finished = false;
    if (c == '<') {
      if (state == kBeforeTag) {
        state = kTagName;
        handled = true;
      } else if (state == kContent) {
        state = kElementContent;
        handled = true;
      }
    } else if (c == '-' && p1 == '-') {
      if (p2 == '!' && p3 == '<' && state == kTagName) {
        Kind = kComment;
        Name.clear();
        handled = true;
      }
    } else if (c == '?' && p1 == '<') {
      if (state == kTagName) {
        Kind = kDeclaration;
        Name.clear();
        handled = true;
      }
    } else if (c == '>') {
      if (p1 == '?' || (p1 == '-' && p2 == '-')) {
        const size_t drop = p1 == '?' ? 1 : 2;
        if (state == kTagName) DropLast(Name, drop);
        if (state == kAttributes) DropLast(Attributes, drop);
        handled = finished = true;
      } else if (p1 == '/' && (state == kTagName || state == kAttributes)) {
        DropLast(state == kTagName ? Name : Attributes, 1);
        handled = finished = true;
      } else if (state == kTagName || state == kAttributes) {
        state = kContent;
        handled = true;
      } else if (state == kElementContent) {
        handled = finished = true;
      }
    } else if (c == '!') {
      if (state == kBeforeTag) {
        state = kTagName;
        handled = true;
      }
    } else if (c == ' ') {
      if (state == kTagName) {
        state = kAttributes;
        handled = true;
      }
    } else if (c == '/' && p1 == '<' && state == kElementContent) {
      DropLast(EndText, 1);
      handled = true;
    }

    if (finished) {
      Closed = 1;
      break;
    }
    if (!handled) {
      if (p1 == '<' && state == kElementContent) {
        if (depth >= kMaxDepth) {
          stream.Stop();
          break;
        }
        const bool toSink = context.Sink != nullptr && depth == 1 && context.DocumentCandidate &&
                            (HasNonBlank(Name) || HasNonBlank(Attributes));
        std::unique_ptr<CXMLObject> child;
        if (toSink) {
          child = context.Sink->Reuse();
        } else if (used < Children.size()) {
          child = std::move(Children[used]);
        }
        if (!child) child = std::make_unique<CXMLObject>();
        child->Name.assign(1, static_cast<char>(c));
        child->ParseAt(context, kTagName, c, depth + 1, 0);
        if (toSink) {
          context.Sink->Take(std::move(child));
        } else if (used < Children.size()) {
          Children[used++] = std::move(child);
        } else {
          Children.push_back(std::move(child));
          ++used;
        }
        DropLast(EndText, 1);
      } else {
        std::string* target = nullptr;
        switch (state) {
          case kTagName: target = &Name; break;
          case kAttributes: target = &Attributes; break;
          case kContent: target = &Text; break;
          case kElementContent: target = &EndText; break;
          default: break;
        }
        if (target != nullptr) {
          target->push_back(static_cast<char>(c));
        }
        if (target != nullptr && c != '<') {
          // The plain bytes that follow would each take the default step
          // (none of them follows a '<'): append them in one go and keep
          // the last ones as the remembered bytes.
          size_t available = 0;
          const char* run = stream.Buffered(&available);
          size_t length = 0;
          while (length < available && IsPlainByte(static_cast<unsigned char>(run[length]))) ++length;
          if (length > 0) {
            target->append(run, length);
            stream.Consume(length);
            for (size_t i = length > 4 ? length - 4 : 0; i < length; ++i) {
              p3 = p2;
              p2 = p1;
              p1 = current;
              current = static_cast<unsigned char>(run[i]);
            }
          }
        }
      }
    }
    if (stream.Ended()) break;
  }
  Children.resize(used);
  Trim(Name);
  Trim(Attributes);
  Trim(EndText);
}

void CXMLObject::GetAttributes(std::vector<std::pair<std::string, std::string>>* out) const {
  if (out == nullptr) return;
  out->clear();
  // The list is read as if it ended in a space (one is added when missing).
  const size_t size = Attributes.size();
  const size_t count = size > 0 && Attributes.back() != ' ' ? size + 1 : size;
  std::string name, value;
  bool inName = true, inQuotes = false, quoteSeen = false;
  for (size_t i = 0; i < count; ++i) {
    const char b = i < size ? Attributes[i] : ' ';
    if (b == '=' && !inQuotes) inName = false;
    const bool separator = (b == ' ' || b == '=') && !inQuotes;
    if (b != '"' && !separator) (inName ? name : value).push_back(b);
    if (b == '"') {
      inQuotes = !inQuotes;
      // A second pair of quotes in one attribute does not quote.
      if (inQuotes && quoteSeen) inQuotes = false;
      quoteSeen = true;
    }
    if (b == ' ' && (!inQuotes || i + 1 == count) && !name.empty() && !value.empty()) {
      out->emplace_back(std::move(name), std::move(value));
      name.clear();
      value.clear();
      quoteSeen = false;
      inName = true;
    }
  }
}

void CXMLParse::Load(const std::string& path, CXMLChildSink* sink) { LoadChecked(path, sink); }

bool CXMLParse::LoadChecked(const std::string& path, CXMLChildSink* sink) {
  Root.Clear();
  std::FILE* file = nullptr;
  bool complete = true;
  try {
    const size_t slash = path.rfind('\\');
    Root.Name = slash == std::string::npos ? path : path.substr(slash + 1);
    file = std::fopen(path.c_str(), "rb");
    CXMLStream stream(file);
    Root.ParseTopLevel(stream, sink);
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  if (file != nullptr) std::fclose(file);
  return complete;
}

void CXMLParse::LoadBytes(std::string_view bytes, const std::string& name, CXMLChildSink* sink) {
  Root.Clear();
  try {
    Root.Name = name;
    CXMLStream stream(bytes);
    Root.ParseTopLevel(stream, sink);
  } catch (const std::bad_alloc&) {
    // What was read so far stays.
  }
}
