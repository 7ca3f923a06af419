#!/usr/bin/python3
# Plays random taps through the headless driver for a virtual session, pressing
# the prompt buttons when they appear; checks board invariants on each dump and
# prints the wall time it took.
# Usage: tools/play_session.py PATH/TO/morlo-headless MINUTES SEED
import json, random, subprocess, sys, time

exe, minutes, seed = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(seed)
p = subprocess.Popen([exe, '--seed', str(seed), '-'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
def send(line):
    p.stdin.write(line + '\n'); p.stdin.flush()
def dump():
    send('dump'); return json.loads(p.stdout.readline())
def find(node, tag=None, name=None):
    if (tag is not None and node.get('tag') == tag) or (name is not None and node.get('name') == name): return node
    for c in node.get('children', []):
        r = find(c, tag, name)
        if r: return r
    return None
start = time.time()
send('wait 1'); send('press btn_start'); send('wait 2')
virtual, levels, bad, dumps = 3.0, set(), 0, 0
while virtual < minutes * 60:
    for _ in range(10):
        c, r = rnd.randint(1, 10), rnd.randint(1, 10)
        send('tap %.1f %.1f' % (1536 - 153.6 * c + 76.8, 135 * r - 67.5 + 10))
        send('wait 0.4'); virtual += 0.4 + 2 / 60
    d = dump(); dumps += 1
    g = d['game']
    if g is None:
        send('press btn_start'); send('wait 2'); virtual += 2; continue
    levels.add(g['level'])
    if g['boardIdle']:
        for b in g['board']:
            if b['tag'] != 990 + 10 * b['col'] + b['row']: bad += 1
    scene = d['scene']
    if find(scene, name='btn_exitlevel'):
        send('press btn_exitlevel'); send('wait 4'); virtual += 4
    elif find(scene, name='btn_exitgame'):
        send('press btn_exitgame'); send('wait 1'); virtual += 1
send('wait 12')
d = dump()
p.stdin.close(); rc = p.wait()
print(json.dumps({'wall': round(time.time() - start, 2), 'virtual': round(virtual, 1), 'levels': sorted(levels),
                  'mismatches': bad, 'dumps': dumps, 'rc': rc, 'score': d['game']['score'] if d['game'] else None}))
