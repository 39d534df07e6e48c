/*
 * Hashes bytes with SHA-256 through OpenSSL's EVP interface and writes the digest as lowercase
 * hex. The string-returning form and fileSha256 both go through the form that fills a caller's
 * buffer. Each thread keeps one fetched digest and one context, and each call resets them.
 */
#include "sha256_hex.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

namespace {

// The digest is looked up once, and each thread keeps its context: a lookup
// per line takes the provider's locks, which cost more than hashing the line.
struct Sha256Context {
    Sha256Context() : digest(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context(EVP_MD_CTX_new()) {}
    ~Sha256Context()
    {
        EVP_MD_CTX_free(context);
        EVP_MD_free(digest);
    }
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    EVP_MD* digest;
    EVP_MD_CTX* context;
};

} // namespace

std::string sha256Hex(std::string_view bytes)
{
    std::string hex;
    sha256Hex(bytes, hex);
    return hex;
}

void sha256Hex(std::string_view bytes, std::string& hex)
{
    static constexpr char HEX[] = "0123456789abcdef";
    // Destroyed when its thread exits, which frees the context and then the digest; no lock is
    // needed, since no other thread can reach it.
    thread_local Sha256Context sha;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(sha.context, sha.digest, nullptr);
    EVP_DigestUpdate(sha.context, bytes.data(), bytes.size());
    EVP_DigestFinal_ex(sha.context, digest, &length);
    // For SHA-256 the length is 32, so the string becomes 64 characters.
    hex.resize(2 * length);
    char* out = hex.data();
    for (unsigned int i = 0; i < length; ++i) {
        *out++ = HEX[digest[i] >> 4];
        *out++ = HEX[digest[i] & 0xf];
    }
}

std::optional<std::string> fileSha256(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file)
        return std::nullopt;
    return sha256Hex(bytes.str());
}
