# Draws the Velmora emblem: a dark rounded tile, a mint ring open at the top and a "V" swoosh.
import math, struct, zlib
N = 256; SS = 3
def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx-ax, by-ay
    t = max(0, min(1, ((px-ax)*dx + (py-ay)*dy) / (dx*dx+dy*dy)))
    return math.hypot(px-(ax+t*dx), py-(ay+t*dy))
def rrect(px, py, half, r):
    qx, qy = abs(px)-half+r, abs(py)-half+r
    return math.hypot(max(qx,0), max(qy,0)) + min(max(qx,qy),0) - r
def mix(a, b, t): return tuple(a[i]+(b[i]-a[i])*t for i in range(len(a)))
mint, mintd, blue = (0x4D,0xF9,0xBA), (0x2F,0xE0,0xA0), (0x5E,0xE7,0xFB)
rows = []
for y in range(N):
    row = bytearray([0])
    for x in range(N):
        acc = [0.0]*4
        for sy in range(SS):
            for sx in range(SS):
                px = (x + (sx+0.5)/SS)/N*2-1; py = (y + (sy+0.5)/SS)/N*2-1
                col, a = (0,0,0), 0.0
                if rrect(px, py, 0.98, 0.42) < 0:
                    g = (px*px + (py+0.6)**2)
                    col = mix((0x16,0x1C,0x24), (0x08,0x09,0x0B), min(1, g/2.2)); a = 1.0
                    # ring, open at the top
                    ang = math.degrees(math.atan2(px, -py)) % 360
                    rd = abs(math.hypot(px, py) - 0.66)
                    if rd < 0.075 and 38 < ang < 322:
                        col = mix(blue, mint, (ang-38)/284)
                    # the V swoosh
                    d = min(seg_dist(px, py, -0.36, -0.30, 0.0, 0.34), seg_dist(px, py, 0.0, 0.34, 0.42, -0.42))
                    if d < 0.10:
                        col = mix(mint, mintd, (py+0.4)/0.8)
                    if math.hypot(px+0.36, py+0.42) < 0.09:
                        col = mint
                for i in range(3): acc[i] += col[i]*a
                acc[3] += a
        n = SS*SS
        a = acc[3]/n
        if acc[3] > 0:
            row += bytes([int(acc[0]/acc[3]), int(acc[1]/acc[3]), int(acc[2]/acc[3]), int(a*255)])
        else:
            row += bytes([0,0,0,0])
    rows.append(bytes(row))
raw = b''.join(rows)
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t+d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
import os
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'brand', 'emblem.png'), 'wb').write(png)
