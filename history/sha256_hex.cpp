/*
 * Hashes the bytes with SHA-256 through OpenSSL's one-shot EVP_Digest and spells the digest in
 * lowercase hex, two characters per byte, high nibble first.
 */
#include "sha256_hex.h"

#include <openssl/evp.h>

std::string sha256Hex(std::string_view bytes)
{
    static constexpr char HEX[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        text[2 * i] = HEX[digest[i] >> 4];
        text[2 * i + 1] = HEX[digest[i] & 0xf];
    }
    return text;
}
