#include "xml/xml_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/types.h>

namespace {

// States of the reader.
constexpr int32_t kBeforeTag = 10001;
constexpr int32_t kTagName = 10002;
constexpr int32_t kAttributes = 10003;
constexpr int32_t kContent = 10004;
constexpr int32_t kElementContent = 10005;

bool IsSkipByte(unsigned char c) { return IsBlankBetweenChildren(static_cast<char>(c)); }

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
    case '<':
    case '>':
    case '-':
    case '?':
    case '!':
    case ' ':
    case '/':
    case '\0':
    case '\r':
    case '\n':
    case '\t': return false;
    default: return true;
  }
}

void DropLast(std::string& s, size_t count) { s.erase(s.size() - (count < s.size() ? count : s.size())); }

// Byte classes for reading children as views.
enum : uint8_t {
  kNameByte = 1,  // may stand in a tag name read as views (IsNameByte)
};

struct ByteClasses {
  uint8_t of[256] = {};
  ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      if (IsPlainByte(b) && b != '\v' && b != '\f') of[c] |= kNameByte;
    }
  }
};
const ByteClasses kClasses;

// FindFirstOfThree over the scanner's unsigned bytes.
size_t FindStop(const unsigned char* b, size_t from, size_t n, char s0, char s1, char s2) {
  return FindFirstOfThree(reinterpret_cast<const char*>(b), from, n, s0, s1, s2);
}

// A byte that can stand in a tag name read as views: one the machine only
// appends, and not one the final trim would take.
bool IsNameByte(unsigned char c) { return (kClasses.of[c] & kNameByte) != 0; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsTrimByte(s.back())) s.remove_suffix(1);
  while (!s.empty() && IsTrimByte(s.front())) s.remove_prefix(1);
  return s;
}

// Reading a child of the document element as views (see
// CXMLChildSink::WantsFlat). Each step accepts only input whose effect on
// the machine is plain; anything else declines, and the machine reads the
// child instead.
class FlatScanner {
public:
  FlatScanner(const char* bytes, size_t count) : b_(reinterpret_cast<const unsigned char*>(bytes)), n_(count) {}

  // The child whose first name byte `first` was read already and whose
  // remaining bytes start at bytes[0]. Returns the bytes used, 0 when
  // declined. `name` receives the child's name.
  size_t Scan(unsigned char first, std::string& name, CXMLFlatNode& node, std::vector<CXMLFlatNode>& children) {
    children.clear();
    if (!IsNameByte(first)) return 0;
    Tag tag;
    if (!StartTag(0, first, &tag)) return 0;
    name.assign(1, static_cast<char>(first));
    name.append(View(0, tag.nameEnd));
    node.Name = name;
    node.Attributes = tag.attributes;
    node.Text = {};
    size_t pos = tag.end;
    if (tag.closed) return pos;
    // Character data up to the first '<'.
    if (!ReadText(pos, &node.Text)) return 0;
    // In element content: children and the end tag.
    for (;;) {
      // pos is just past a '<'.
      if (pos >= n_) return 0;
      const unsigned char c = b_[pos];
      if (c == '/') return EndTag(pos + 1);
      if (!IsNameByte(c)) return 0;
      CXMLFlatNode child;
      pos = Child(pos, child);
      if (pos == 0) return 0;
      children.push_back(child);
      // Blanks between children are skipped; then the next '<' must come.
      while (pos < n_ && (b_[pos] == ' ' || b_[pos] == '\n' || b_[pos] == '\r' || b_[pos] == '\t')) ++pos;
      if (pos >= n_ || b_[pos] != '<') return 0;
      ++pos;
    }
  }

private:
  struct Tag {
    size_t nameEnd = 0;  // end of the name bytes after the first one
    std::string_view attributes;
    bool closed = false;  // "/>", "?>" or "-->": the tag ends the element
    size_t end = 0;       // just past the '>'
  };

  std::string_view View(size_t from, size_t to) const { return {reinterpret_cast<const char*>(b_) + from, to - from}; }

  // A start tag whose first name byte `first` stands just before `from`.
  bool StartTag(size_t from, unsigned char first, Tag* tag) const {
    size_t i = from;
    while (i < n_ && IsNameByte(b_[i])) ++i;
    if (i >= n_) return false;
    tag->nameEnd = i;
    if (b_[i] == '>') {
      // Only name bytes: nothing before the '>' can end the element.
      tag->attributes = {};
      tag->closed = false;
      tag->end = i + 1;
      return true;
    }
    if (b_[i] != ' ') return false;
    const size_t listStart = i + 1;
    // Ended or spoilt by '>' and zero.
    const size_t j = FindStop(b_, listStart, n_, '>', 0, 0);
    if (j >= n_ || b_[j] != '>') return false;
    // The last two bytes before the '>' decide how the tag ends; the space
    // stands before them at the latest, so both lie in the tag.
    const unsigned char p1 = b_[j - 1];
    const unsigned char p2 = j - 1 > from ? b_[j - 2] : first;
    size_t drop = 0;
    if (p1 == '?' || p1 == '/') {
      drop = 1;
    } else if (p1 == '-' && p2 == '-') {
      drop = 2;
    }
    const size_t listEnd = j - listStart >= drop ? j - drop : listStart;
    tag->attributes = TrimView(View(listStart, listEnd));
    tag->closed = drop > 0;
    tag->end = j + 1;
    return true;
  }

  // Character data from pos up to the next '<'; pos ends past the '<'.
  bool ReadText(size_t& pos, std::string_view* text) const {
    // Ended or spoilt by '<', '>' and zero.
    const size_t i = FindStop(b_, pos, n_, '<', '>', 0);
    // A '>' may end the element and a zero byte starts a skip.
    if (i >= n_ || b_[i] != '<') return false;
    *text = View(pos, i);
    pos = i + 1;
    return true;
  }

  // An end tag whose '/' is just before pos: any bytes but '<' up to '>'.
  size_t EndTag(size_t pos) const {
    const size_t i = FindStop(b_, pos, n_, '>', '<', '<');
    if (i >= n_ || b_[i] != '>') return 0;
    return i + 1;
  }

  // A child starting with its name at pos, without children of its own;
  // returns the position past its end, 0 when declined.
  size_t Child(size_t pos, CXMLFlatNode& child) const {
    Tag tag;
    if (!StartTag(pos + 1, b_[pos], &tag)) return 0;
    child.Name = View(pos, tag.nameEnd);
    child.Attributes = tag.attributes;
    child.Text = {};
    size_t at = tag.end;
    if (tag.closed) return at;
    if (!ReadText(at, &child.Text)) return 0;
    if (at >= n_ || b_[at] != '/') return 0;
    return EndTag(at + 1);
  }

  const unsigned char* b_;
  size_t n_;
};

// How far ahead a child is looked for in the buffer before it is read as
// views; a longer one is read by the machine.
constexpr size_t kFlatWindow = kFlatChildBytes;

}  // namespace

size_t ScanFlatChild(const char* bytes, size_t count, std::string& name, CXMLFlatElement& element,
                     std::vector<CXMLFlatNode>& children) {
  element = CXMLFlatElement();
  if (count == 0) return 0;
  const size_t used =
      FlatScanner(bytes + 1, count - 1).Scan(static_cast<unsigned char>(bytes[0]), name, element.Node, children);
  // The reader looks kFlatWindow bytes past the first name byte at least.
  if (used == 0 || used > kFlatWindow) return 0;
  element.Children = children.data();
  element.ChildCount = children.size();
  return used + 1;
}

CXMLStream::CXMLStream(std::FILE* file, size_t blockBytes) : file_(file), blockBytes_(blockBytes > 0 ? blockBytes : 1) {
  if (file_ == nullptr) ended_ = true;
}

CXMLStream::CXMLStream(std::string_view bytes)
    : pos_(bytes.data()), end_(bytes.data() + bytes.size()), origin_(bytes.data()) {}

void CXMLStream::Skip(uint64_t count) {
  const auto buffered = static_cast<uint64_t>(end_ - pos_);
  if (count <= buffered) {
    pos_ += count;
    return;
  }
  const uint64_t target = Offset() + count;
  pos_ = end_;
  if (ended_ || file_ == nullptr) return;
  if (target <= static_cast<uint64_t>(INT64_MAX) && ::fseeko(file_, static_cast<off_t>(target), SEEK_SET) == 0) {
    pos_ = end_ = origin_ = buffer_.data();
    base_ = target;
    return;
  }
  // Not a file to seek in: read and drop.
  uint64_t left = count - buffered;
  while (left > 0 && Refill()) {
    const auto take = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(end_ - pos_)));
    pos_ += take;
    left -= take;
  }
}

void CXMLStream::Ensure(size_t count) {
  if (ended_ || file_ == nullptr || static_cast<size_t>(end_ - pos_) >= count) return;
  const uint64_t at = Offset();
  if (buffer_.size() < count) {
    std::vector<char> bigger(count > blockBytes_ ? count : blockBytes_);
    const size_t kept = static_cast<size_t>(end_ - pos_);
    if (kept > 0) std::memcpy(bigger.data(), pos_, kept);
    buffer_.swap(bigger);
    pos_ = buffer_.data();
    end_ = pos_ + kept;
  }
  const size_t kept = static_cast<size_t>(end_ - pos_);
  if (kept > 0 && pos_ != buffer_.data()) std::memmove(buffer_.data(), pos_, kept);
  pos_ = buffer_.data();
  end_ = pos_ + kept;
  base_ = at;
  origin_ = pos_;
  // A failed read here is seen again by the next Refill, which ends the stream.
  const size_t got = std::fread(buffer_.data() + kept, 1, buffer_.size() - kept, file_);
  end_ += got;
}

bool CXMLStream::Refill() {
  if (ended_ || file_ == nullptr) {
    ended_ = true;
    return false;
  }
  if (buffer_.empty()) buffer_.resize(blockBytes_);
  const uint64_t at = base_ + static_cast<uint64_t>(end_ - origin_);
  const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got == 0) {
    // End of file or a read error: either way nothing more will come.
    ended_ = true;
    return false;
  }
  pos_ = origin_ = buffer_.data();
  end_ = pos_ + got;
  base_ = at;
  return true;
}

struct CXMLObject::Context {
  CXMLStream* Stream = nullptr;
  CXMLChildSink* Sink = nullptr;
  bool Flat = false;                       // the sink takes children as views
  std::string FlatName;                    // reused for each child read as views
  std::vector<CXMLFlatNode> FlatChildren;  // reused for each child read as views
  bool DocumentCandidate = false;          // the top-level node being read would be the second one kept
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
  context.Flat = sink != nullptr && sink->WantsFlat();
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
        if (toSink && context.Flat) {
          size_t available = 0;
          const char* bytes = stream.Buffered(&available);
          CXMLFlatElement flat;
          size_t used = FlatScanner(bytes, available).Scan(c, context.FlatName, flat.Node, context.FlatChildren);
          if (used == 0 && available < kFlatWindow) {
            // Perhaps only cut off by the buffer's end: once more with more bytes.
            stream.Ensure(kFlatWindow);
            bytes = stream.Buffered(&available);
            used = FlatScanner(bytes, available).Scan(c, context.FlatName, flat.Node, context.FlatChildren);
          }
          if (used > 0) {
            flat.Children = context.FlatChildren.data();
            flat.ChildCount = context.FlatChildren.size();
            context.Sink->TakeFlat(flat);
            stream.Consume(used);
            size_t rest = 0;
            const char* next = stream.Buffered(&rest);
            stream.Skip(context.Sink->TakenAhead(next, rest, stream.Offset()));
            DropLast(EndText, 1);
            if (stream.Ended()) break;
            continue;
          }
        }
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
  std::string name, value;
  ForEachAttribute(Attributes, name, value,
                   [out](std::string& n, std::string& v) { out->emplace_back(std::move(n), std::move(v)); });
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

bool CXMLParse::LoadBytes(std::string_view bytes, const std::string& name, CXMLChildSink* sink) {
  Root.Clear();
  try {
    Root.Name = name;
    CXMLStream stream(bytes);
    Root.ParseTopLevel(stream, sink);
  } catch (const std::bad_alloc&) {
    // What was read so far stays.
    return false;
  }
  return true;
}
