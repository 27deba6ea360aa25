// ElementWriter: a document written child by child. Each child is serialised by serialiseDocument
// as the only child of a copy of the root, and the bytes between the copy's start and end tags are
// written: the child is written as it would be within the whole document (indentation, and the
// namespace declarations of the root in scope), without the whole document ever being held.
#include <quendel/stream.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace quendel {

namespace detail {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Writes to the temporary file are batched: the buffer is flushed once it holds 1 << 20 =
// 1,048,576 bytes.
constexpr std::size_t kFlushAt = std::size_t{1} << 20;

// Callers pass a saved errno value instead of having it read here, because cleanup or string
// building may change errno first.
[[noreturn]] void throwSystemError(int error, const std::string& path, const char* step) {
  throw std::system_error(error, std::generic_category(), "cannot replace " + path + ": " + step);
}

// The permission bits that a new file gets from the process's umask.
mode_t newFileMode() {
  // The mask is read from /proc because umask() can only report it by setting a new one, which
  // would briefly affect the whole process.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      // The field is octal: "0022" gives 0666 & ~0022 = 0644. stoul skips the whitespace after the
      // colon.
      return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return 0644;
}

// Accepts an element or a document, which stands for its document element. Null, an empty document
// and other node types throw.
const xercesc::DOMElement* elementOf(const xercesc::DOMNode* node) {
  if (node != nullptr && node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE) {
    node = static_cast<const xercesc::DOMDocument*>(node)->getDocumentElement();
  }
  if (node == nullptr || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) {
    throw SerialiseError("", "the root of a streamed document must be an element");
  }
  return static_cast<const xercesc::DOMElement*>(node);
}

}  // namespace

// Output gathers in buffer_, goes to a temporary file beside the target, and replaces the target
// only in finish(). Until then the target is untouched, and destruction without a successful
// finish() discards everything written.
class ElementWriterImpl {
 public:
  ElementWriterImpl(const std::string& path, const xercesc::DOMNode* node,
                    const SerialiseOptions& options)
      : path_(path), pretty_(options.pretty) {
    const xercesc::DOMElement* root = elementOf(node);
    const SerialiseOptions fragment{options.pretty, false};
    // Everything that can fail to serialise comes before the temporary file exists.
    whole_ = serialiseDocument(root, fragment);
    const DocumentPtr shallow = copyOfRoot(root);
    std::string empty = serialiseDocument(shallow->getDocumentElement(), fragment);
    trimNewline(empty);
    // An element without children must come out as an empty tag, since the start tag is derived
    // from it: <r a="1"/> becomes <r a="1">.
    if (empty.size() < 2 || empty.compare(empty.size() - 2, 2, "/>") != 0) {
      throw SerialiseError("/", "the root's start tag cannot be told from the serialiser's output");
    }
    startTag_ = empty.substr(0, empty.size() - 2) + ">";
    endTag_ = "</" + qualifiedName(root) + ">";
    // Children the root already has stay ahead of the streamed ones. Cutting the end tag off
    // <r><a/></r> leaves <r><a/> as the header. In pretty mode the newline before the end tag goes
    // too, because each streamed piece brings its own leading newline.
    if (root->getFirstChild() != nullptr) {
      header_ = whole_;
      trimNewline(header_);
      if (!endsWith(header_, endTag_)) {
        throw SerialiseError("/", "the root's end tag cannot be told from the serialiser's output");
      }
      header_.resize(header_.size() - endTag_.size());
      trimNewline(header_);
    } else {
      header_ = startTag_;
    }
    if (options.declaration) {
      prefix_.assign(kDeclaration);
      if (pretty_) prefix_ += '\n';
    }
    // A private copy is kept, so later changes to the caller's root do not alter the scope of new
    // children.
    root_ = copyOfRoot(root);
    openTemporary();
  }

  ~ElementWriterImpl() { abandon(); }

  // Each call gives a separate, childless document whose root matches startTag_, ready to be
  // filled and passed to writeChildren().
  DocumentPtr newChildDocument() const { return copyOfRoot(root_->getDocumentElement()); }

  // Serialises parent with its children and keeps only what lies between the tags. Parent should
  // come from newChildDocument(), because its start tag must match startTag_ byte for byte.
  void writeChildren(const xercesc::DOMElement* parent) {
    if (finished_ || broken_) throw std::logic_error("the stream writer is finished");
    // Without children there would be no separate end tag to strip. Returning here also leaves
    // started_ false, so finish() can still write the root as given.
    if (parent->getFirstChild() == nullptr) return;
    std::string bytes = serialiseDocument(parent, SerialiseOptions{pretty_, false});
    trimNewline(bytes);
    // This check precedes every append, so a mismatch throws with the buffer unchanged and the
    // writer still usable.
    if (bytes.compare(0, startTag_.size(), startTag_) != 0 || !endsWith(bytes, endTag_)) {
      throw SerialiseError("/", "the children were not written in the scope of the root's copy");
    }
    std::string_view content(bytes);
    content.remove_prefix(startTag_.size());
    content.remove_suffix(endTag_.size());
    // In pretty mode the content keeps its leading newline and loses its last one, so consecutive
    // pieces join with exactly one line break.
    if (pretty_ && !content.empty() && content.back() == '\n') content.remove_suffix(1);
    if (!started_) {
      append(prefix_);
      append(header_);
      started_ = true;
    }
    append(content);
    // Text and comments are written but not counted, nor are the children the root had at
    // construction.
    for (const xercesc::DOMNode* child = parent->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
      if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) ++count_;
    }
    if (buffer_.size() >= kFlushAt) flush();
  }

  void write(const xercesc::DOMElement* element) {
    const DocumentPtr document = newChildDocument();
    // A DOM node belongs to its document and cannot be appended to another, so a deep copy is
    // imported and the caller's element stays where it is.
    xercesc::DOMNode* copy = document->importNode(element, true);
    document->getDocumentElement()->appendChild(copy);
    writeChildren(document->getDocumentElement());
  }

  std::uint64_t count() const noexcept { return count_; }

  // Completes the document and moves it into place. Repeating the call after success does nothing;
  // after a failure it throws.
  void finish() {
    if (finished_) return;
    if (broken_) throw std::logic_error("the stream writer failed before it was finished");
    if (!started_) {
      append(prefix_);
      append(whole_);
    } else {
      if (pretty_) append("\n");
      append(endTag_);
      if (pretty_) append("\n");
    }
    flush();
    const char* step = nullptr;
    int error = 0;
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file. The first error is kept, and later steps do not overwrite it.
    if (::fsync(fd_) != 0) {
      error = errno;
      step = "cannot flush the temporary file";
    }
    if (::close(fd_) != 0 && step == nullptr) {
      error = errno;
      step = "cannot close the temporary file";
    }
    // The descriptor is given up even if close failed, since closing it again could hit a number
    // reused elsewhere.
    fd_ = -1;
    if (step == nullptr && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
      error = errno;
      step = "cannot rename the temporary file over it";
    }
    if (step != nullptr) {
      broken_ = true;
      abandon();
      throwSystemError(error, path_, step);
    }
    // From here on abandon() must not unlink: the temporary name has become the target.
    finished_ = true;
    // The rename is made durable where the file system allows; it has happened either way.
    const int dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      ::fsync(dirFd);
      ::close(dirFd);
    }
  }

 private:
  static bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  static void trimNewline(std::string& text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
  }
  // Takes the name from serialised output, so it matches the end tag's bytes. For <p:r a="1"> the
  // search stops at index 4, giving "p:r".
  static std::string qualifiedName(const xercesc::DOMElement* root) {
    const std::string bytes = serialiseDocument(root, SerialiseOptions{false, false});
    // "<name" up to the first space, '/' or '>'.
    const std::size_t end = bytes.find_first_of(" \t\n/>", 1);
    return bytes.substr(1, end - 1);
  }

  // A document whose element is `root` without its children: its name and attributes set one by
  // one (importNode would spend a child's worth of time in the DOM's casts).
  static DocumentPtr copyOfRoot(const xercesc::DOMElement* root) {
    // The document is created without a root element, which is appended once its attributes are
    // set. Namespace declarations are attributes too, so they are carried over.
    DocumentPtr document(
        xercesc::DOMImplementation::getImplementation()->createDocument(nullptr, nullptr, nullptr));
    xercesc::DOMElement* copy =
        document->createElementNS(root->getNamespaceURI(), root->getTagName());
    const xercesc::DOMNamedNodeMap* attributes = root->getAttributes();
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
      const xercesc::DOMNode* attribute = attributes->item(i);
      copy->setAttributeNS(attribute->getNamespaceURI(), attribute->getNodeName(),
                           attribute->getNodeValue());
    }
    document->appendChild(copy);
    return document;
  }

  // The temporary file shares the target's directory, keeping the rename within one file system.
  // For "out/a.xml" the template is "out/.a.xml.XXXXXX"; a bare name uses ".".
  void openTemporary() {
    const std::size_t slash = path_.rfind('/');
    directory_ = slash == std::string::npos ? std::string(".")
                 : slash == 0               ? std::string("/")
                                            : path_.substr(0, slash);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    struct stat old {};
    // An existing target passes on its permission bits. They have to be set explicitly because
    // mkostemp creates files with mode 0600.
    const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    temporary_ = directory_ + "/." + name + ".XXXXXX";
    // The extra quarter lets a piece of up to 262,144 bytes overshoot the flush threshold without
    // reallocation.
    buffer_.reserve(kFlushAt + (kFlushAt >> 2));
    fd_ = ::mkostemp(&temporary_[0], O_CLOEXEC);
    if (fd_ < 0) throwSystemError(errno, path_, "cannot create a temporary file");
    if (::fchmod(fd_, mode) != 0) {
      const int error = errno;
      // The destructor does not run when the constructor throws, so cleanup happens here, after
      // errno is saved.
      abandon();
      throwSystemError(error, path_, "cannot set the permissions of the temporary file");
    }
  }

  void append(std::string_view bytes) { buffer_.append(bytes.data(), bytes.size()); }

  void flush() {
    // write() may accept only part of the data, so the loop continues from done; an interrupted
    // call is retried.
    for (std::size_t done = 0; done < buffer_.size();) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        // Part of the buffer may already be in the file, so resuming would duplicate bytes. The
        // writer refuses further output.
        broken_ = true;
        throwSystemError(error, path_, "cannot write the temporary file");
      }
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

  // The temporary file goes; the old file stays.
  void abandon() noexcept {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (!finished_ && !temporary_.empty()) {
      ::unlink(temporary_.c_str());
      temporary_.clear();
    }
  }

  std::string path_;
  bool pretty_;
  std::string whole_;     // the root as given, for a document that gets no child
  std::string startTag_;  // of the root's copy
  std::string endTag_;
  std::string header_;  // the root's start tag and the children it was given
  std::string prefix_;  // the declaration
  DocumentPtr root_;    // the copy of the root
  std::string directory_;
  std::string temporary_;
  int fd_ = -1;
  std::string buffer_;
  std::uint64_t count_ = 0;
  bool started_ = false;  // the header is written
  bool finished_ = false;
  bool broken_ = false;
};

}  // namespace detail

ElementWriter::ElementWriter(const std::string& path, const xercesc::DOMNode* root,
                             const SerialiseOptions& options)
    : impl_(std::make_unique<detail::ElementWriterImpl>(path, root, options)) {}
// Destroying an unfinished writer removes its temporary file.
ElementWriter::~ElementWriter() = default;
ElementWriter::ElementWriter(ElementWriter&& other) noexcept = default;
// Assignment destroys the writer previously held here, discarding its output if unfinished. The
// moved-from object has no implementation left and may only be destroyed or assigned to.
ElementWriter& ElementWriter::operator=(ElementWriter&& other) noexcept = default;

DocumentPtr ElementWriter::newChildDocument() const { return impl_->newChildDocument(); }
void ElementWriter::writeChildren(const xercesc::DOMElement* parent) {
  impl_->writeChildren(parent);
}
void ElementWriter::write(const xercesc::DOMElement* element) { impl_->write(element); }
std::uint64_t ElementWriter::count() const noexcept { return impl_->count(); }
// Must be called for the output to appear at the path; the destructor does not do it, as failures
// here are reported by exceptions.
void ElementWriter::finish() { impl_->finish(); }

}  // namespace quendel
