// The Data Encryption Standard on single 8-byte blocks: Des with one 8-byte key,
// TripleDes with three independent keys in the encrypt-decrypt-encrypt order
// (keying option 1). Chaining, padding and text forms belong to the caller.
//
// Bytes carry the standard's bits most significant first: bit 1 is the top bit
// of byte 0. The lowest bit of each key byte is the parity bit, which the key
// schedule ignores. The rounds run in OpenSSL's libcrypto (DES-EDE3 in ECB mode,
// no padding); single DES is that cipher with three equal keys, which the
// default provider offers where plain DES is no longer there.
#pragma once

#include <cstdint>
#include <memory>

// The libcrypto cipher context behind both classes.
struct DesEde3Cipher;

class Des {
public:
    Des();
    ~Des();
    Des(const Des&) = delete;
    Des& operator=(const Des&) = delete;

    // Prepares the key schedule: decrypt 1 for deciphering, any other value for
    // enciphering.
    void SetKey(const uint8_t key[8], int decrypt);
    // One block with the schedule; in and out may be the same block. Before the
    // first SetKey the block passes unchanged.
    void CryptBlock(const uint8_t in[8], uint8_t out[8]);

    // 1 when the byte has an odd number of 1 bits, else 0.
    static int ByteHasOddParity(uint8_t b);
    // 1 when all eight bytes have odd parity, else 0.
    static int CheckKeyParity(const uint8_t key[8]);
    // Flips the lowest bit of every byte with even parity; returns key.
    static uint8_t* SetKeyParity(uint8_t key[8]);

private:
    std::unique_ptr<DesEde3Cipher> m_cipher;
};

class TripleDes {
public:
    TripleDes();
    ~TripleDes();
    TripleDes(const TripleDes&) = delete;
    TripleDes& operator=(const TripleDes&) = delete;

    // key: key 1 in bytes 0-7, key 2 in 8-15, key 3 in 16-23. decrypt 1:
    // D(key 1, E(key 2, D(key 3, in))); 0: E(key 3, D(key 2, E(key 1, in))).
    void SetKey(const uint8_t key[24], int decrypt);
    // One block; in and out may be the same block. Before the first SetKey the
    // block passes unchanged.
    void CryptBlock(const uint8_t in[8], uint8_t out[8]);

    int m_decrypt = 0;  // the direction given to SetKey

private:
    std::unique_ptr<DesEde3Cipher> m_cipher;  // all three passes with the 24-byte key
};
