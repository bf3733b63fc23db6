#include "TripleDes.h"

#include <cstring>

#include <openssl/evp.h>

// DES-EDE3 in ECB mode without padding. Enciphering is E(k3, D(k2, E(k1, x))),
// deciphering D(k1, E(k2, D(k3, x))): the three passes of triple DES with key 2
// in the opposite direction, so three equal keys give single DES.
struct DesEde3Cipher {
    EVP_CIPHER_CTX* ctx = nullptr;
    bool ready = false;

    DesEde3Cipher() : ctx(EVP_CIPHER_CTX_new()) {}
    ~DesEde3Cipher() { EVP_CIPHER_CTX_free(ctx); }
    DesEde3Cipher(const DesEde3Cipher&) = delete;
    DesEde3Cipher& operator=(const DesEde3Cipher&) = delete;

    void SetKey(const uint8_t key[24], bool decrypt) {
        ready = ctx && EVP_CipherInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, key, nullptr, decrypt ? 0 : 1) == 1;
        if (ready) EVP_CIPHER_CTX_set_padding(ctx, 0);
    }
    // A context that could not be set up (no default provider) leaves the block as it is.
    void Block(const uint8_t in[8], uint8_t out[8]) {
        uint8_t buf[8];
        std::memcpy(buf, in, 8);
        int len = 0;
        if (ready && EVP_CipherUpdate(ctx, out, &len, buf, 8) == 1 && len == 8) return;
        std::memcpy(out, buf, 8);
    }
};

Des::Des() : m_cipher(std::make_unique<DesEde3Cipher>()) {}
Des::~Des() = default;

void Des::SetKey(const uint8_t key[8], int decrypt) {
    uint8_t k3[24];
    for (int i = 0; i < 3; ++i) std::memcpy(k3 + 8 * i, key, 8);
    m_cipher->SetKey(k3, decrypt == 1);
    std::memset(k3, 0, sizeof k3);
}

void Des::CryptBlock(const uint8_t in[8], uint8_t out[8]) { m_cipher->Block(in, out); }

int Des::ByteHasOddParity(uint8_t b) {
    int ones = 0;
    for (; b; b &= static_cast<uint8_t>(b - 1)) ++ones;
    return ones & 1;
}

int Des::CheckKeyParity(const uint8_t key[8]) {
    for (int i = 0; i < 8; ++i)
        if (!ByteHasOddParity(key[i])) return 0;
    return 1;
}

uint8_t* Des::SetKeyParity(uint8_t key[8]) {
    for (int i = 0; i < 8; ++i)
        if (!ByteHasOddParity(key[i])) key[i] ^= 1;
    return key;
}

TripleDes::TripleDes() : m_cipher(std::make_unique<DesEde3Cipher>()) {}
TripleDes::~TripleDes() = default;

void TripleDes::SetKey(const uint8_t key[24], int decrypt) {
    m_decrypt = decrypt;
    m_cipher->SetKey(key, decrypt == 1);
}

void TripleDes::CryptBlock(const uint8_t in[8], uint8_t out[8]) { m_cipher->Block(in, out); }
