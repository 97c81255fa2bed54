/*
 * The named curves: SEC 2 (secp*) and RFC 5639 (brainpool*) domain
 * parameters as constant big numbers, with the DER content of each curve's
 * object identifier and the fast reduction of its prime where one exists.
 * The values are transcribed from the two standards; the tests compare them
 * with an outside implementation and check that G lies on each curve.
 */
#include "CRYPTO_EC_Internal.h"

#include <string.h>

namespace {

// The limb count is worked out from the string itself, so a value never needs its size written
// down. The text is used twice, once for the count and once for the digits; adjacent string pieces
// join into one argument, which lets long values run over several lines. The names matter:
// CRYPTO_EC_ROW builds them again from the curve's id.
#define CRYPTO_EC_NUM(name, hex) constexpr auto name = CRYPTO_EC_Limbs<CRYPTO_EC_LIMBS(hex)>(hex)

/* secp192r1 */
CRYPTO_EC_NUM(_secp192r1_p, "fffffffffffffffffffffffffffffffeffffffffffffffff");
// p ends in f and a in c with all digits before them equal, so a = p - 3. That is what the flag 1
// in the curve's row states; change one and the other must follow.
CRYPTO_EC_NUM(_secp192r1_a, "fffffffffffffffffffffffffffffffefffffffffffffffc");
CRYPTO_EC_NUM(_secp192r1_b, "64210519e59c80e70fa7e9ab72243049feb8deecc146b9b1");
CRYPTO_EC_NUM(_secp192r1_gx, "188da80eb03090f67cbf20eb43a18800f4ff0afd82ff1012");
// 47 digits, not 48: the leading zero is left out. The digit count of a coordinate is therefore no
// measure of the field size; take that from p.
CRYPTO_EC_NUM(_secp192r1_gy, "7192b95ffc8da78631011ed6b24cdd573f977a11e794811");
// The order shares the leading digits of p but is another number: scalars are reduced by n,
// coordinates by p.
CRYPTO_EC_NUM(_secp192r1_n, "ffffffffffffffffffffffff99def836146bc9b1b4d22831");
// Must stay an array and not become a pointer, because the row takes the length from sizeof.
const uint8_t _secp192r1_oid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x01};

/* secp192k1 */
CRYPTO_EC_NUM(_secp192k1_p, "fffffffffffffffffffffffffffffffffffffffeffffee37");
// A zero coefficient, so the x term drops out of the curve equation and the row's flag is 0.
CRYPTO_EC_NUM(_secp192k1_a, "0");
// Small coefficients are written as plain digits; the macro needs no padding to the width of p.
CRYPTO_EC_NUM(_secp192k1_b, "3");
CRYPTO_EC_NUM(_secp192k1_gx, "db4ff10ec057e9ae26b07d0280b7f4341da5d1b1eae06c7d");
CRYPTO_EC_NUM(_secp192k1_gy, "9b2f2f6d9c5628a7844163d015be86344082aa88d95e2f9d");
CRYPTO_EC_NUM(_secp192k1_n, "fffffffffffffffffffffffe26f2fc170f69466a74defd8d");
const uint8_t _secp192k1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x1f};

/* secp224r1 */
CRYPTO_EC_NUM(_secp224r1_p, "ffffffffffffffffffffffffffffffff000000000000000000000001");
// p - 3 again, though it is harder to see: p ends in ...00000001, so the subtraction borrows
// through the zeros, turning the ffffffff above them into fffffffe and the last digit into e.
CRYPTO_EC_NUM(_secp224r1_a, "fffffffffffffffffffffffffffffffefffffffffffffffffffffffe");
CRYPTO_EC_NUM(_secp224r1_b, "b4050a850c04b3abf54132565044b0b7d7bfd8ba270b39432355ffb4");
CRYPTO_EC_NUM(_secp224r1_gx, "b70e0cbd6bb4bf7f321390b94a03c1d356c21122343280d6115c1d21");
CRYPTO_EC_NUM(_secp224r1_gy, "bd376388b5f723fb4c22dfe6cd4375a05a07476444d5819985007e34");
// Below p, yet still 224 bits long, so scalars and coordinates have the same width on this curve.
CRYPTO_EC_NUM(_secp224r1_n, "ffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d");
const uint8_t _secp224r1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x21};

/* secp224k1 */
CRYPTO_EC_NUM(_secp224k1_p, "fffffffffffffffffffffffffffffffffffffffffffffffeffffe56d");
// Zero once more, as in the other two k1 curves.
CRYPTO_EC_NUM(_secp224k1_a, "0");
CRYPTO_EC_NUM(_secp224k1_b, "5");
CRYPTO_EC_NUM(_secp224k1_gx, "a1455b334df099df30fc28a169a467e9e47075a90f7e650eb6b7a45c");
CRYPTO_EC_NUM(_secp224k1_gy, "7e089fed7fba344282cafbd6f7e319f7c0b0bd59e2ca4bdb556d61a5");
// 57 digits where p has 56: the order is above 2^224 and needs 225 bits. A scalar buffer sized
// from p would be one bit short, so size it from n.
CRYPTO_EC_NUM(_secp224k1_n, "10000000000000000000000000001dce8d2ec6184caf0a971769fb1f7");
const uint8_t _secp224k1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x20};

/* secp256r1 */
CRYPTO_EC_NUM(_secp256r1_p, "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
// Only the last digit differs from p, f against c, which is the p - 3 form.
CRYPTO_EC_NUM(_secp256r1_a, "ffffffff00000001000000000000000000000000fffffffffffffffffffffffc");
CRYPTO_EC_NUM(_secp256r1_b, "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b");
CRYPTO_EC_NUM(_secp256r1_gx, "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296");
CRYPTO_EC_NUM(_secp256r1_gy, "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");
// Starts with ffffffff00000000 where p starts with ffffffff00000001, so n is the smaller of the
// two, and a value below p is not always a valid scalar.
CRYPTO_EC_NUM(_secp256r1_n, "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
const uint8_t _secp256r1_oid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

/* secp256k1 */
CRYPTO_EC_NUM(_secp256k1_p, "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f");
// With a zero, the curve is y^2 = x^3 + 7.
CRYPTO_EC_NUM(_secp256k1_a, "0");
CRYPTO_EC_NUM(_secp256k1_b, "7");
CRYPTO_EC_NUM(_secp256k1_gx, "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
CRYPTO_EC_NUM(_secp256k1_gy, "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8");
// The top half ends in e, so n lies well below p although both have 256 bits.
CRYPTO_EC_NUM(_secp256k1_n, "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
const uint8_t _secp256k1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x0a};

/* secp384r1 */
CRYPTO_EC_NUM(_secp384r1_p, "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffe"
    "ffffffff0000000000000000ffffffff");
// The split has no meaning for the value: 64 digits on the first line and 32 on the second give 96
// digits, or 384 bits.
CRYPTO_EC_NUM(_secp384r1_a, "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffe"
    "ffffffff0000000000000000fffffffc");
CRYPTO_EC_NUM(_secp384r1_b, "b3312fa7e23ee7e4988e056be3f82d19181d9c6efe8141120314088f5013875a"
    "c656398d8a2ed19d2a85c8edd3ec2aef");
CRYPTO_EC_NUM(_secp384r1_gx, "aa87ca22be8b05378eb1c71ef320ad746e1d3b628ba79b9859f741e082542a38"
    "5502f25dbf55296c3a545e3872760ab7");
CRYPTO_EC_NUM(_secp384r1_gy, "3617de4a96262c6f5d9e98bf9292dc29f8f41dbd289a147ce9da3113b5f0b8c0"
    "0a60b1ce1d7e819d7a431d7c90ea0e5f");
// The upper half of the digits is all f, and n falls below p only after that.
CRYPTO_EC_NUM(_secp384r1_n, "ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf"
    "581a0db248b0a77aecec196accc52973");
const uint8_t _secp384r1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x22};

/* secp521r1 */
CRYPTO_EC_NUM(_secp521r1_p, "1fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "fff");
// 131 digits: the leading 1 counts one bit and the other 130 count four each, 521 bits in all.
CRYPTO_EC_NUM(_secp521r1_a, "1fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffc");
// Lines are cut at 64 digits counted from the top, so the last piece is short: two digits here,
// three in p. Its two zeros are the lowest digits of the number and must stay.
CRYPTO_EC_NUM(_secp521r1_b, "51953eb9618e1c9a1f929a21a0b68540eea2da725b99b315f3b8b489918ef109"
    "e156193951ec7e937b1652c0bd3bb1bf073573df883d2c34f1ef451fd46b503f"
    "00");
// 130 digits, one fewer than p. A missing leading zero does no harm, but a digit added at the end
// would multiply the value by 16.
CRYPTO_EC_NUM(_secp521r1_gx, "c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3d"
    "baa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a429bf97e7e31c2e5bd"
    "66");
CRYPTO_EC_NUM(_secp521r1_gy, "11839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e6"
    "62c97ee72995ef42640c550b9013fad0761353c7086a272c24088be94769fd16"
    "650");
// The first line matches p; the two part at the second line, where n is smaller.
CRYPTO_EC_NUM(_secp521r1_n, "1fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffa51868783bf2f966b7fcc0148f709a5d03bb5c9b8899c47aebb6fb71e91386"
    "409");
const uint8_t _secp521r1_oid[] = {0x2b, 0x81, 0x04, 0x00, 0x23};

/* brainpoolP160r1 */
CRYPTO_EC_NUM(_bpP160r1_p, "e95e4a5f737059dc60dfc7ad95b3d8139515620f");
// No simple relation to p, unlike the t1 curve below, so the row has flag 0 and point formulas
// must use the general coefficient.
CRYPTO_EC_NUM(_bpP160r1_a, "340e7be2a280eb74e2be61bada745d97e8f7c300");
CRYPTO_EC_NUM(_bpP160r1_b, "1e589a8595423412134faa2dbdec95c8d8675e58");
CRYPTO_EC_NUM(_bpP160r1_gx, "bed5af16ea3f6a4f62938c4631eb5af7bdbcdbc3");
CRYPTO_EC_NUM(_bpP160r1_gy, "1667cb477a1a8ec338f94741669c976316da6321");
CRYPTO_EC_NUM(_bpP160r1_n, "e95e4a5f737059dc60df5991d45029409e60fc09");
const uint8_t _bpP160r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x01};

/* brainpoolP160t1 */
CRYPTO_EC_NUM(_bpP160t1_p, "e95e4a5f737059dc60dfc7ad95b3d8139515620f");
// The t1 curve is the r1 curve carried over to a = p - 3: p ends in 20f and a in 20c.
CRYPTO_EC_NUM(_bpP160t1_a, "e95e4a5f737059dc60dfc7ad95b3d8139515620c");
CRYPTO_EC_NUM(_bpP160t1_b, "7a556b6dae535b7b51ed2c4d7daa7a0b5c55f380");
// The base point has to be the t1 one. The point of the r1 curve does not carry over unchanged,
// although p and n are the same.
CRYPTO_EC_NUM(_bpP160t1_gx, "b199b13b9b34efc1397e64baeb05acc265ff2378");
CRYPTO_EC_NUM(_bpP160t1_gy, "add6718b7c7c1961f0991b842443772152c9e0ad");
// Equal to the order of the r1 curve, as it is for each r1 and t1 pair in this table, since the
// two curves have the same group structure.
CRYPTO_EC_NUM(_bpP160t1_n, "e95e4a5f737059dc60df5991d45029409e60fc09");
const uint8_t _bpP160t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x02};

/* brainpoolP192r1 */
CRYPTO_EC_NUM(_bpP192r1_p, "c302f41d932a36cda7a3463093d18db78fce476de1a86297");
CRYPTO_EC_NUM(_bpP192r1_a, "6a91174076b1e0e19c39c031fe8685c1cae040e5c69a28ef");
// Its opening digits 69a28ef, after the first one, are also the last digits of a. The overlap
// belongs to the published values and is no slip in copying.
CRYPTO_EC_NUM(_bpP192r1_b, "469a28ef7c28cca3dc721d044f4496bcca7ef4146fbf25c9");
CRYPTO_EC_NUM(_bpP192r1_gx, "c0a0647eaab6a48753b033c56cb0f0900a2f5c4853375fd6");
CRYPTO_EC_NUM(_bpP192r1_gy, "14b690866abd5bb88b5f4828c1490002e6773fa2fa299b8f");
CRYPTO_EC_NUM(_bpP192r1_n, "c302f41d932a36cda7a3462f9e9e916b5be8f1029ac4acc1");
const uint8_t _bpP192r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x03};

/* brainpoolP192t1 */
CRYPTO_EC_NUM(_bpP192t1_p, "c302f41d932a36cda7a3463093d18db78fce476de1a86297");
// p - 3, with 97 at the end of p becoming 94.
CRYPTO_EC_NUM(_bpP192t1_a, "c302f41d932a36cda7a3463093d18db78fce476de1a86294");
CRYPTO_EC_NUM(_bpP192t1_b, "13d56ffaec78681e68f9deb43b35bec2fb68542e27897b79");
CRYPTO_EC_NUM(_bpP192t1_gx, "3ae9e58c82f63c30282e1fe7bbf43fa72c446af6f4618129");
CRYPTO_EC_NUM(_bpP192t1_gy, "97e2c5667c2223a902ab5ca449d0084b7e5b3de7ccc01c9");
CRYPTO_EC_NUM(_bpP192t1_n, "c302f41d932a36cda7a3462f9e9e916b5be8f1029ac4acc1");
const uint8_t _bpP192t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x04};

/* brainpoolP224r1 */
CRYPTO_EC_NUM(_bpP224r1_p, "d7c134aa264366862a18302575d1d787b09f075797da89f57ec8c0ff");
CRYPTO_EC_NUM(_bpP224r1_a, "68a5e62ca9ce6c1c299803a6c1530b514e182ad8b0042a59cad29f43");
CRYPTO_EC_NUM(_bpP224r1_b, "2580f63ccfe44138870713b1a92369e33e2135d266dbb372386c400b");
// 55 digits for a 224-bit field; the leading zero is left out.
CRYPTO_EC_NUM(_bpP224r1_gx, "d9029ad2c7e5cf4340823b2a87dc68c9e4ce3174c1e6efdee12c07d");
CRYPTO_EC_NUM(_bpP224r1_gy, "58aa56f772c0726f24c6b89e4ecdac24354b9e99caa3f6d3761402cd");
CRYPTO_EC_NUM(_bpP224r1_n, "d7c134aa264366862a18302575d0fb98d116bc4b6ddebca3a5a7939f");
const uint8_t _bpP224r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x05};

/* brainpoolP224t1 */
CRYPTO_EC_NUM(_bpP224t1_p, "d7c134aa264366862a18302575d1d787b09f075797da89f57ec8c0ff");
// Ends in fc where p ends in ff, hence flag 1 in the row.
CRYPTO_EC_NUM(_bpP224t1_a, "d7c134aa264366862a18302575d1d787b09f075797da89f57ec8c0fc");
CRYPTO_EC_NUM(_bpP224t1_b, "4b337d934104cd7bef271bf60ced1ed20da14c08b3bb64f18a60888d");
CRYPTO_EC_NUM(_bpP224t1_gx, "6ab1e344ce25ff3896424e7ffe14762ecb49f8928ac0c76029b4d580");
// Also 55 digits, with the leading zero left out.
CRYPTO_EC_NUM(_bpP224t1_gy, "374e9f5143e568cd23f3f4d7c0d4b1e41c8cc0d1c6abd5f1a46db4c");
CRYPTO_EC_NUM(_bpP224t1_n, "d7c134aa264366862a18302575d0fb98d116bc4b6ddebca3a5a7939f");
const uint8_t _bpP224t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x06};

/* brainpoolP256r1 */
CRYPTO_EC_NUM(_bpP256r1_p, "a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377");
CRYPTO_EC_NUM(_bpP256r1_a, "7d5a0975fc2c3057eef67530417affe7fb8055c126dc5c6ce94a4b44f330b5d9");
// The first 24 digits repeat the last 24 of a, from 26dc5c6c to f330b5d9. Both values stand as
// published, so do not correct either to remove the overlap.
CRYPTO_EC_NUM(_bpP256r1_b, "26dc5c6ce94a4b44f330b5d9bbd77cbf958416295cf7e1ce6bccdc18ff8c07b6");
CRYPTO_EC_NUM(_bpP256r1_gx, "8bd2aeb9cb7e57cb2c4b482ffc81b7afb9de27e1e3bd23c23a4453bd9ace3262");
CRYPTO_EC_NUM(_bpP256r1_gy, "547ef835c3dac4fd97f8461a14611dc9c27745132ded8e545c1d54c72f046997");
CRYPTO_EC_NUM(_bpP256r1_n, "a9fb57dba1eea9bc3e660a909d838d718c397aa3b561a6f7901e0e82974856a7");
const uint8_t _bpP256r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07};

/* brainpoolP256t1 */
CRYPTO_EC_NUM(_bpP256t1_p, "a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5377");
// p - 3: the last two digits go from 77 to 74.
CRYPTO_EC_NUM(_bpP256t1_a, "a9fb57dba1eea9bc3e660a909d838d726e3bf623d52620282013481d1f6e5374");
CRYPTO_EC_NUM(_bpP256t1_b, "662c61c430d84ea4fe66a7733d0b76b7bf93ebc4af2f49256ae58101fee92b04");
CRYPTO_EC_NUM(_bpP256t1_gx, "a3e8eb3cc1cfe7b7732213b23a656149afa142c47aafbc2b79a191562e1305f4");
CRYPTO_EC_NUM(_bpP256t1_gy, "2d996c823439c56d7f7b22e14644417e69bcb6de39d027001dabe8f35b25c9be");
CRYPTO_EC_NUM(_bpP256t1_n, "a9fb57dba1eea9bc3e660a909d838d718c397aa3b561a6f7901e0e82974856a7");
const uint8_t _bpP256t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x08};

/* brainpoolP320r1 */
CRYPTO_EC_NUM(_bpP320r1_p, "d35e472036bc4fb7e13c785ed201e065f98fcfa6f6f40def4f92b9ec7893ec28"
    "fcd412b1f1b32e27");
// 64 + 16 = 80 digits, or 320 bits, the same split for the other numbers of this curve.
CRYPTO_EC_NUM(_bpP320r1_a, "3ee30b568fbab0f883ccebd46d3f3bb8a2a73513f5eb79da66190eb085ffa9f4"
    "92f375a97d860eb4");
CRYPTO_EC_NUM(_bpP320r1_b, "520883949dfdbc42d3ad198640688a6fe13f41349554b49acc31dccd88453981"
    "6f5eb4ac8fb1f1a6");
CRYPTO_EC_NUM(_bpP320r1_gx, "43bd7e9afb53d8b85289bcc48ee5bfe6f20137d10a087eb6e7871e2a10a599c7"
    "10af8d0d39e20611");
CRYPTO_EC_NUM(_bpP320r1_gy, "14fdd05545ec1cc8ab4093247f77275e0743ffed117182eaa9c77877aaac6ac7"
    "d35245d1692e8ee1");
CRYPTO_EC_NUM(_bpP320r1_n, "d35e472036bc4fb7e13c785ed201e065f98fcfa5b68f12a32d482ec7ee8658e9"
    "8691555b44c59311");
const uint8_t _bpP320r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x09};

/* brainpoolP320t1 */
CRYPTO_EC_NUM(_bpP320t1_p, "d35e472036bc4fb7e13c785ed201e065f98fcfa6f6f40def4f92b9ec7893ec28"
    "fcd412b1f1b32e27");
// p - 3: the last digit goes from 7 to 4, and the first line is that of p.
CRYPTO_EC_NUM(_bpP320t1_a, "d35e472036bc4fb7e13c785ed201e065f98fcfa6f6f40def4f92b9ec7893ec28"
    "fcd412b1f1b32e24");
CRYPTO_EC_NUM(_bpP320t1_b, "a7f561e038eb1ed560b3d147db782013064c19f27ed27c6780aaf77fb8a547ce"
    "b5b4fef422340353");
CRYPTO_EC_NUM(_bpP320t1_gx, "925be9fb01afc6fb4d3e7d4990010f813408ab106c4f09cb7ee07868cc136fff"
    "3357f624a21bed52");
CRYPTO_EC_NUM(_bpP320t1_gy, "63ba3a7a27483ebf6671dbef7abb30ebee084e58a0b077ad42a5a0989d1ee71b"
    "1b9bc0455fb0d2c3");
CRYPTO_EC_NUM(_bpP320t1_n, "d35e472036bc4fb7e13c785ed201e065f98fcfa5b68f12a32d482ec7ee8658e9"
    "8691555b44c59311");
const uint8_t _bpP320t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0a};

/* brainpoolP384r1 */
CRYPTO_EC_NUM(_bpP384r1_p, "8cb91e82a3386d280f5d6f7e50e641df152f7109ed5456b412b1da197fb71123"
    "acd3a729901d1a71874700133107ec53");
// General coefficient, flag 0 in the row.
CRYPTO_EC_NUM(_bpP384r1_a, "7bc382c63d8c150c3c72080ace05afa0c2bea28e4fb22787139165efba91f90f"
    "8aa5814a503ad4eb04a8c7dd22ce2826");
// 64 + 31 = 95 digits, one short of p, because the leading zero is left out.
CRYPTO_EC_NUM(_bpP384r1_b, "4a8c7dd22ce28268b39b55416f0447c2fb77de107dcd2a62e880ea53eeb62d57"
    "cb4390295dbc9943ab78696fa504c11");
CRYPTO_EC_NUM(_bpP384r1_gx, "1d1c64f068cf45ffa2a63a81b7c13f6b8847a3e77ef14fe3db7fcafe0cbd10e8"
    "e826e03436d646aaef87b2e247d4af1e");
CRYPTO_EC_NUM(_bpP384r1_gy, "8abe1d7520f9c2a45cb1eb8e95cfd55262b70b29feec5864e19c054ff9912928"
    "0e4646217791811142820341263c5315");
CRYPTO_EC_NUM(_bpP384r1_n, "8cb91e82a3386d280f5d6f7e50e641df152f7109ed5456b31f166e6cac0425a7"
    "cf3ab6af6b7fc3103b883202e9046565");
const uint8_t _bpP384r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0b};

/* brainpoolP384t1 */
CRYPTO_EC_NUM(_bpP384t1_p, "8cb91e82a3386d280f5d6f7e50e641df152f7109ed5456b412b1da197fb71123"
    "acd3a729901d1a71874700133107ec53");
// p - 3: the last digit goes from 3 to 0, the lowest it can reach without a borrow.
CRYPTO_EC_NUM(_bpP384t1_a, "8cb91e82a3386d280f5d6f7e50e641df152f7109ed5456b412b1da197fb71123"
    "acd3a729901d1a71874700133107ec50");
CRYPTO_EC_NUM(_bpP384t1_b, "7f519eada7bda81bd826dba647910f8c4b9346ed8ccdc64e4b1abd11756dce1d"
    "2074aa263b88805ced70355a33b471ee");
CRYPTO_EC_NUM(_bpP384t1_gx, "18de98b02db9a306f2afcd7235f72a819b80ab12ebd653172476fecd462aabff"
    "c4ff191b946a5f54d8d0aa2f418808cc");
CRYPTO_EC_NUM(_bpP384t1_gy, "25ab056962d30651a114afd2755ad336747f93475b7a1fca3b88f2b6a208ccfe"
    "469408584dc2b2912675bf5b9e582928");
CRYPTO_EC_NUM(_bpP384t1_n, "8cb91e82a3386d280f5d6f7e50e641df152f7109ed5456b31f166e6cac0425a7"
    "cf3ab6af6b7fc3103b883202e9046565");
const uint8_t _bpP384t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0c};

/* brainpoolP512r1 */
CRYPTO_EC_NUM(_bpP512r1_p, "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
    "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3");
CRYPTO_EC_NUM(_bpP512r1_a, "7830a3318b603b89e2327145ac234cc594cbdd8d3df91610a83441caea9863bc"
    "2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7c1ac4d77fc94ca");
// The first 88 digits repeat the last 88 of a, the same overlap as in the r1 curve of 256 bits.
CRYPTO_EC_NUM(_bpP512r1_b, "3df91610a83441caea9863bc2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a7"
    "2bf2c7b9e7c1ac4d77fc94cadc083e67984050b75ebae5dd2809bd638016f723");
CRYPTO_EC_NUM(_bpP512r1_gx, "81aee4bdd82ed9645a21322e9c4c6a9385ed9f70b5d916c1b43b62eef4d0098e"
    "ff3b1f78e2d0d48d50d1687b93b97d5f7c6d5047406a5e688b352209bcb9f822");
CRYPTO_EC_NUM(_bpP512r1_gy, "7dde385d566332ecc0eabfa9cf7822fdf209f70024a57b1aa000c55b881f8111"
    "b2dcde494a5f485e5bca4bd88a2763aed1ca2b2fa8f0540678cd1e0f3ad80892");
// The first line differs from that of p only in its last digit, 0 against 1, so n is just below p
// and also 512 bits long.
CRYPTO_EC_NUM(_bpP512r1_n, "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870"
    "553e5c414ca92619418661197fac10471db1d381085ddaddb58796829ca90069");
const uint8_t _bpP512r1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0d};

/* brainpoolP512t1 */
CRYPTO_EC_NUM(_bpP512t1_p, "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
    "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3");
// p - 3: the last digit goes from 3 to 0.
CRYPTO_EC_NUM(_bpP512t1_a, "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
    "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f0");
CRYPTO_EC_NUM(_bpP512t1_b, "7cbbbcf9441cfab76e1890e46884eae321f70c0bcb4981527897504bec3e36a6"
    "2bcdfa2304976540f6450085f2dae145c22553b465763689180ea2571867423e");
CRYPTO_EC_NUM(_bpP512t1_gx, "640ece5c12788717b9c1ba06cbc2a6feba85842458c56dde9db1758d39c0313d"
    "82ba51735cdb3ea499aa77a7d6943a64f7a3f25fe26f06b51baa2696fa9035da");
CRYPTO_EC_NUM(_bpP512t1_gy, "5b534bd595f5af0fa2c892376c84ace1bb4e3019b71634c01131159cae03cee9"
    "d9932184beef216bd71df2dadf86a627306ecff96dbb8bace198b61e00f8b332");
CRYPTO_EC_NUM(_bpP512t1_n, "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870"
    "553e5c414ca92619418661197fac10471db1d381085ddaddb58796829ca90069");
const uint8_t _bpP512t1_oid[] = {0x2b, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0e};

// Gives the P-192 reduction the signature that CRYPTO_EC_REDUCE_FUNC asks for. It is the one
// reduction that takes no memory context, so the table cannot point at it directly; its result is
// passed on unchanged.
int _ReduceP192(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pMem;
  return CRYPTO_EC_ReduceP192(x);
}

// Pastes the id into the names of the seven numbers and the identifier above, so a row cannot mix
// two curves. The order must match the fields of CRYPTO_EC_CURVE: the numbers share one type, and
// swapping two would still compile. The empty pair fills aReserved, which sits between Gy and N.
#define CRYPTO_EC_ROW(id, sName, Flag, pfReduce)                                                             \
  {CRYPTO_EC_Const(_##id##_p), CRYPTO_EC_Const(_##id##_a), CRYPTO_EC_Const(_##id##_b),                       \
   CRYPTO_EC_Const(_##id##_gx), CRYPTO_EC_Const(_##id##_gy), {{}, {}}, CRYPTO_EC_Const(_##id##_n), Flag, sName, \
   _##id##_oid, sizeof(_##id##_oid), pfReduce}

}  // namespace

// One row per curve, 8 secp and 14 brainpool, 22 in all. Too many rows would not compile, but too
// few would leave empty ones at the end, so change the count with the table. The longest names
// have 15 characters and with the NUL fill acName exactly. A null reduction marks a prime with no
// fast routine here; the brainpool primes have no special form to use, and callers need a general
// reduction for them.
const CRYPTO_EC_CURVE CRYPTO_EC_Curves[CRYPTO_EC_NUM_CURVES] = {
  CRYPTO_EC_ROW(secp192r1, "secp192r1", 1, _ReduceP192),
  CRYPTO_EC_ROW(secp192k1, "secp192k1", 0, nullptr),
  CRYPTO_EC_ROW(secp224r1, "secp224r1", 1, CRYPTO_EC_ReduceP224),
  CRYPTO_EC_ROW(secp224k1, "secp224k1", 0, nullptr),
  CRYPTO_EC_ROW(secp256r1, "secp256r1", 1, CRYPTO_EC_ReduceP256),
  CRYPTO_EC_ROW(secp256k1, "secp256k1", 0, nullptr),
  CRYPTO_EC_ROW(secp384r1, "secp384r1", 1, CRYPTO_EC_ReduceP384),
  CRYPTO_EC_ROW(secp521r1, "secp521r1", 1, CRYPTO_EC_ReduceP521),
  CRYPTO_EC_ROW(bpP160r1, "brainpoolP160r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP160t1, "brainpoolP160t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP192r1, "brainpoolP192r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP192t1, "brainpoolP192t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP224r1, "brainpoolP224r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP224t1, "brainpoolP224t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP256r1, "brainpoolP256r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP256t1, "brainpoolP256t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP320r1, "brainpoolP320r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP320t1, "brainpoolP320t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP384r1, "brainpoolP384r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP384t1, "brainpoolP384t1", 1, nullptr),
  CRYPTO_EC_ROW(bpP512r1, "brainpoolP512r1", 0, nullptr),
  CRYPTO_EC_ROW(bpP512t1, "brainpoolP512t1", 1, nullptr),
};

// Returns a pointer into the constant table, so the result stays valid for the whole run and must
// not be freed. sName must not be null, since strcmp reads it at once.
const CRYPTO_EC_CURVE* CRYPTO_EC_FindCurve(const char* sName) {
  for (const CRYPTO_EC_CURVE& c : CRYPTO_EC_Curves) {
    // The match is exact and case-sensitive: "secp256r1" is found, while "SECP256R1" and the short
    // form "bpP256r1" are not.
    if (strcmp(c.acName, sName) == 0) {
      return &c;
    }
  }
  // An unknown name is an ordinary result and not an error code, so callers must test for null
  // before they use the curve.
  return nullptr;
}
