#!/usr/bin/env python3
# A capture-only SQL Server stand-in for the tests: it answers the pre-login
# and login, gives canned results and records every request as one JSON line.
# It executes nothing.
#
#   tds_listener.py <log file> <config json>
#
# config: {"collation": "chinese" | "latin1" | "utf8",
#          "master_collation": the collation of a session on "master" (default: "collation"),
#          "fail_rollback": true: a ROLLBACK request is answered with an error,
#          "results": [{"match": <regex on the statement>, "columns": [[name, kind]],
#                       "rows": [[...]], "error": [number, text], "errors": [[number, text, class]],
#                       "count": n, "drop": true, "skip": n, "rollback": true}]}
# "drop" closes the connection without an answer (a server gone mid-work).
# "skip": the first n statements that match are answered as if it were not there;
# "times": only the first n that match (after those skipped) are answered by it.
# "rollback": the error also ends the session's transaction (a deadlock victim);
# "SELECT @@TRANCOUNT" answers the session's open transaction count, and every
# statement is logged with it ("trancount"). A commit or rollback without an
# open transaction is refused as a server refuses it (3902, 3903).
# "errors" sends several messages in one reply (class 10 and below as information).
# kinds: "int", "float", "text". The first match wins; a query that matches
# nothing gets no rows, any other statement a row count of 1.
# Prints the port on its first line; ends when its standard input closes.

import json, os, re, socket, struct, sys, threading

log_path, config = sys.argv[1], json.loads(sys.argv[2])
log_lock = threading.Lock()

COLLATIONS = {
    # LCID and flags (case-, kana- and width-insensitive), sort id 0
    'chinese': struct.pack('<I', 0x0804 | (0x19 << 20)) + b'\x00',
    'latin1': struct.pack('<I', 0x0409 | (0x19 << 20)) + b'\x00',
    'utf8': struct.pack('<I', 0x0804 | ((0x19 | 0x40) << 20)) + b'\x00',
}
CODE_PAGES = {'chinese': 936, 'latin1': 1252, 'utf8': 65001}
catalog_collation = config.get('collation', 'chinese')
master_collation = config.get('master_collation', catalog_collation)
local = threading.local()


def collation_name():
    """The collation of this session's database (each connection has its thread)."""
    return getattr(local, 'collation', catalog_collation)


def collation():
    return COLLATIONS[collation_name()]


def record(entry):
    with log_lock, open(log_path, 'a', encoding='utf-8') as f:
        f.write(json.dumps(entry, ensure_ascii=False) + '\n')


def ucs2(s):
    return s.encode('utf-16-le')


def b_varchar(s):
    return bytes([len(s)]) + ucs2(s)


def us_varchar(s):
    return struct.pack('<H', len(s)) + ucs2(s)


def done(token=0xFD, status=0x10, count=0, cmd=0xC1):
    return struct.pack('<BHHQ', token, status, cmd, count)


def envchange(kind, new, old=b''):
    body = bytes([kind]) + new + old
    return b'\xE3' + struct.pack('<H', len(body)) + body


def result_set(columns, rows):
    out = b'\x81' + struct.pack('<H', len(columns))
    for name, kind in columns:
        out += struct.pack('<IH', 0, 0x09)  # nullable, updatable unknown
        if kind == 'int':
            out += b'\x26\x04'
        elif kind == 'float':
            out += b'\x6D\x08'
        else:
            out += b'\xE7' + struct.pack('<H', 8000) + collation()
        out += b_varchar(name)
    for row in rows:
        out += b'\xD1'
        for (name, kind), value in zip(columns, row):
            if kind == 'int':
                out += b'\x00' if value is None else b'\x04' + struct.pack('<i', int(value))
            elif kind == 'float':
                out += b'\x00' if value is None else b'\x08' + struct.pack('<d', float(value))
            else:
                if value is None:
                    out += b'\xFF\xFF'
                else:
                    data = ucs2(str(value))
                    out += struct.pack('<H', len(data)) + data
    return out


def error_token(number, text, cls=14):
    body = struct.pack('<iBB', number, 1, cls) + us_varchar(text) + b_varchar('capture') + b_varchar('') + struct.pack('<i', 1)
    return (b'\xAA' if cls > 10 else b'\xAB') + struct.pack('<H', len(body)) + body


seen_lock = threading.Lock()


def answer(sql, in_proc):
    """Tokens for one statement; DONEINPROC inside a procedure call."""
    done_token = 0xFF if in_proc else 0xFD
    # Inside a procedure call more tokens follow (its status, DONEPROC): DONE_MORE.
    more = 0x01 if in_proc else 0x00
    if re.search(r'COLLATIONPROPERTY', sql, re.I):
        return result_set([('cp', 'int')], [[CODE_PAGES[collation_name()]]]) + done(done_token, 0x10 | more, 1)
    if re.search(r'@@TRANCOUNT', sql, re.I):
        return result_set([('', 'int')], [[getattr(local, 'trancount', 0)]]) + done(done_token, 0x10 | more, 1)
    for r in config.get('results', []):
        if re.search(r['match'], sql, re.S):
            with seen_lock:
                r['seen'] = r.get('seen', 0) + 1
                if r['seen'] <= r.get('skip', 0):
                    continue
                if 'times' in r and r['seen'] > r.get('skip', 0) + r['times']:
                    continue
            if r.get('drop'):
                raise ConnectionError('dropped')
            ended = b''
            if r.get('rollback') and getattr(local, 'trancount', 0):
                local.trancount = 0
                ended = envchange(10, b'\x00', bytes([8]) + b'\x01' * 8)
            if 'error' in r:
                return error_token(*r['error']) + ended + done(done_token, 0x02 | more, 0)
            if 'errors' in r:
                return b''.join(error_token(*e) for e in r['errors']) + ended + done(done_token, 0x02 | more, 0)
            if 'columns' in r:
                return result_set(r['columns'], r['rows']) + done(done_token, 0x10 | more, len(r['rows']))
            return done(done_token, 0x10 | more, r.get('count', 1), 0xC3)
    if re.match(r'\s*SELECT\b', sql, re.I):
        # A server describes the columns of a query even when no row matches.
        return result_set([('', 'text')], []) + done(done_token, 0x10 | more, 0)
    return done(done_token, 0x10 | more, 1, 0xC3)


def read_packet(conn):
    head = b''
    while len(head) < 8:
        chunk = conn.recv(8 - len(head))
        if not chunk:
            return None, None
        head += chunk
    kind, status, length = head[0], head[1], struct.unpack('>H', head[2:4])[0]
    body = b''
    while len(body) < length - 8:
        chunk = conn.recv(length - 8 - len(body))
        if not chunk:
            return None, None
        body += chunk
    return kind, (status, body)


def read_message(conn):
    data, kind = b'', None
    while True:
        k, rest = read_packet(conn)
        if k is None:
            return None, None
        kind = k
        status, body = rest
        data += body
        if status & 0x01:
            return kind, data


def send(conn, payload, kind=0x04):
    size = 4096 - 8
    parts = [payload[i:i + size] for i in range(0, len(payload), size)] or [b'']
    for i, part in enumerate(parts):
        status = 0x01 if i == len(parts) - 1 else 0x00
        conn.sendall(struct.pack('>BBHHBB', kind, status, len(part) + 8, 0, i + 1, 0) + part)


def login_fields(data):
    def text(pos):
        off, n = struct.unpack('<HH', data[pos:pos + 4])
        return data[off:off + 2 * n]
    raw_pw = bytes(((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4) for b in text(44))
    return {'type': 'login',
            'tds_version': '%08x' % struct.unpack('<I', data[4:8])[0],
            'user': text(40).decode('utf-16-le'),
            'password': raw_pw.decode('utf-16-le', 'replace'),
            'language': text(64).decode('utf-16-le'),
            'database': text(68).decode('utf-16-le')}


def skip_all_headers(data):
    total = struct.unpack('<I', data[:4])[0]
    return data[total:]


def read_type_info(data, pos):
    t = data[pos]
    pos += 1
    info = {'type': t}
    if t in (0xE7, 0xA7, 0xEF, 0xAF):  # NVARCHAR VARCHAR NCHAR CHAR
        info['max'] = struct.unpack('<H', data[pos:pos + 2])[0]
        pos += 2 + 5
        info['len'] = 'ushort'
    elif t in (0xA5, 0xAD):  # VARBINARY BINARY
        info['max'] = struct.unpack('<H', data[pos:pos + 2])[0]
        pos += 2
        info['len'] = 'ushort'
    elif t in (0x26, 0x6D, 0x68, 0x6F, 0x6E, 0x24):  # INTN FLTN BITN DATETIMN MONEYN GUID
        info['max'] = data[pos]
        pos += 1
        info['len'] = 'byte'
    elif t in (0x6A, 0x6C):  # DECIMALN NUMERICN
        info['max'] = data[pos]
        pos += 3
        info['len'] = 'byte'
    elif t == 0x28:  # DATEN
        info['len'] = 'byte'
    elif t in (0x29, 0x2A, 0x2B):  # TIMEN DATETIME2N DATETIMEOFFSETN
        pos += 1
        info['len'] = 'byte'
    elif t in (0x23, 0x63, 0x22):  # TEXT NTEXT IMAGE
        pos += 4
        if t != 0x22:
            pos += 5
        info['len'] = 'long'
    else:
        fixed = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3E: 8, 0x3B: 4, 0x3D: 8, 0x3A: 4, 0x7A: 4, 0x3C: 8}
        info['len'] = ('fixed', fixed.get(t, 0))
    return info, pos


TYPE_NAMES = {0xE7: 'NVARCHAR', 0xA7: 'VARCHAR', 0xEF: 'NCHAR', 0xAF: 'CHAR', 0xA5: 'VARBINARY',
              0xAD: 'BINARY', 0x26: 'INT', 0x6D: 'FLOAT', 0x68: 'BIT', 0x6F: 'DATETIME', 0x6E: 'MONEY',
              0x6A: 'DECIMAL', 0x6C: 'NUMERIC', 0x28: 'DATE', 0x2A: 'DATETIME2', 0x23: 'TEXT', 0x63: 'NTEXT',
              0x22: 'IMAGE', 0x38: 'INT', 0x3E: 'FLOAT', 0x7F: 'BIGINT', 0x3D: 'DATETIME', 0x32: 'BIT'}


def read_value(data, pos, info):
    kind = info['len']
    if kind == 'ushort':
        if info['max'] == 0xFFFF:  # PLP
            total = struct.unpack('<Q', data[pos:pos + 8])[0]
            pos += 8
            if total == 0xFFFFFFFFFFFFFFFF:
                return None, pos
            value = b''
            while True:
                n = struct.unpack('<I', data[pos:pos + 4])[0]
                pos += 4
                if n == 0:
                    return value, pos
                value += data[pos:pos + n]
                pos += n
        n = struct.unpack('<H', data[pos:pos + 2])[0]
        pos += 2
        if n == 0xFFFF:
            return None, pos
        return data[pos:pos + n], pos + n
    if kind == 'byte':
        n = data[pos]
        pos += 1
        if n == 0:
            return None, pos
        return data[pos:pos + n], pos + n
    if kind == 'long':  # no text pointer in a parameter
        n = struct.unpack('<I', data[pos:pos + 4])[0]
        pos += 4
        if n == 0xFFFFFFFF:
            return None, pos
        return data[pos:pos + n], pos + n
    n = kind[1]
    return data[pos:pos + n], pos + n


def shown(info, raw):
    if raw is None:
        return None
    t = info['type']
    if t in (0xE7, 0xEF, 0x63):
        return raw.decode('utf-16-le', 'replace')
    if t in (0xA7, 0xAF, 0x23):
        enc = {'chinese': 'gbk', 'utf8': 'utf-8'}.get(collation_name(), 'cp1252')
        return raw.decode(enc, 'replace')
    if t in (0x26, 0x38, 0x7F, 0x68, 0x32):
        return int.from_bytes(raw, 'little', signed=True)
    if t in (0x6D, 0x3E):
        return struct.unpack('<d', raw)[0] if len(raw) == 8 else struct.unpack('<f', raw)[0]
    return raw.hex()


PROCS = {10: 'sp_executesql', 11: 'sp_prepare', 12: 'sp_execute', 13: 'sp_prepexec', 15: 'sp_unprepare'}


def parse_rpc(data):
    data = skip_all_headers(data)
    n = struct.unpack('<H', data[:2])[0]
    if n == 0xFFFF:
        proc = PROCS.get(struct.unpack('<H', data[2:4])[0], 'proc')
        pos = 4
    else:
        proc = data[2:2 + 2 * n].decode('utf-16-le')
        pos = 2 + 2 * n
    pos += 2  # option flags
    params = []
    while pos < len(data):
        if data[pos] in (0x80, 0xFF):  # batch separators
            break
        nlen = data[pos]
        name = data[pos + 1:pos + 1 + 2 * nlen].decode('utf-16-le')
        pos += 1 + 2 * nlen
        status = data[pos]
        pos += 1
        info, pos = read_type_info(data, pos)
        raw, pos = read_value(data, pos, info)
        params.append({'name': name, 'output': bool(status & 1), 'type': TYPE_NAMES.get(info['type'], hex(info['type'])),
                       'null': raw is None, 'value': shown(info, raw),
                       'hex': raw.hex() if raw is not None else None})
    return proc, params


next_handle = [100]


def serve(conn):
    while True:
        kind, data = read_message(conn)
        if kind is None:
            return
        if kind == 0x12:  # PRELOGIN: version, no encryption, no MARS
            opts = [(0, b'\x10\x00\x00\x00\x00\x00'), (1, b'\x02'), (3, b''), (4, b'\x00')]
            offset = 5 * len(opts) + 1
            head, body = b'', b''
            for token, value in opts:
                head += struct.pack('>BHH', token, offset + len(body), len(value))
                body += value
            send(conn, head + b'\xFF' + body)
        elif kind == 0x10:  # LOGIN7
            fields = login_fields(data)
            local.collation = master_collation if fields['database'].lower() == 'master' else catalog_collation
            record(fields)
            if config.get('password') is not None and fields['password'] != config['password']:
                send(conn, error_token(18456, "Login failed for user '%s'." % fields['user']) + done(0xFD, 0x02, 0, 0))
                continue
            ack = struct.pack('<BI', 1, 0x04000074) + b_varchar('capture') + b'\x10\x00\x00\x00'
            tokens = (envchange(1, b_varchar(fields['database'] or 'master'), b_varchar('master'))
                      + envchange(7, bytes([5]) + collation(), b'\x00')
                      + envchange(2, b_varchar('us_english'), b_varchar(''))
                      + b'\xAD' + struct.pack('<H', len(ack)) + ack
                      + envchange(4, b_varchar('4096'), b_varchar('4096'))
                      + done(0xFD, 0, 0, 0))
            send(conn, tokens)
        elif kind == 0x01:  # SQL batch
            sql = skip_all_headers(data).decode('utf-16-le', 'replace')
            record({'type': 'batch', 'sql': sql, 'trancount': getattr(local, 'trancount', 0)})
            send(conn, answer(sql, False))
        elif kind == 0x03:  # RPC
            proc, params = parse_rpc(data)
            sql = ''
            args = params
            if proc in ('sp_executesql', 'sp_prepexec', 'sp_prepare'):
                texts = [p for p in params if p['type'] in ('NVARCHAR', 'NTEXT') and not p['output']]
                sql = texts[0]['value'] if proc == 'sp_executesql' else (texts[1]['value'] if len(texts) > 1 else '')
                skip = {'sp_executesql': 2, 'sp_prepexec': 3, 'sp_prepare': 3}[proc]
                args = params[skip:]
            elif proc == 'sp_execute':
                args = params[1:]
            record({'type': 'rpc', 'proc': proc, 'sql': sql, 'params': args,
                    'trancount': getattr(local, 'trancount', 0)})
            out = b''
            if proc in ('sp_prepexec', 'sp_prepare'):
                next_handle[0] += 1
                if proc == 'sp_prepexec':
                    out += answer(sql, True)
                out += b'\x79' + struct.pack('<i', 0)
                ret = struct.pack('<H', 0) + b_varchar(params[0]['name']) + b'\x01' + struct.pack('<IH', 0, 0)
                ret += b'\x26\x04\x04' + struct.pack('<i', next_handle[0])
                out += b'\xAC' + ret
            elif proc in ('sp_executesql', 'sp_execute'):
                out += answer(sql or 'exec', True) + b'\x79' + struct.pack('<i', 0)
            else:
                out += b'\x79' + struct.pack('<i', 0)
            out += done(0xFE, 0, 0, 0xE0)
            send(conn, out)
        elif kind == 0x06:  # attention
            record({'type': 'attention'})
            send(conn, done(0xFD, 0x20, 0, 0))
        elif kind == 0x0E:  # transaction manager request
            body = skip_all_headers(data)
            request = struct.unpack('<H', body[:2])[0]
            # A commit (7) or rollback (8) may begin the next transaction at once.
            begin_new = request in (7, 8) and len(body) > 3 + 2 * body[2] and body[3 + 2 * body[2]] == 1
            record({'type': 'transaction', 'request': request, 'begin_new': begin_new})
            open_before = getattr(local, 'trancount', 0)
            if request == 8 and config.get('fail_rollback'):  # rollback
                send(conn, error_token(3903, 'The ROLLBACK TRANSACTION request has no corresponding BEGIN '
                                             'TRANSACTION.', 16) + done(0xFD, 0x02, 0, 0))
                continue
            if request in (7, 8) and not open_before:
                # As a server answers when the transaction is gone (a deadlock victim's).
                word = 'COMMIT' if request == 7 else 'ROLLBACK'
                send(conn, error_token(3902 if request == 7 else 3903,
                                       'The %s TRANSACTION request has no corresponding BEGIN TRANSACTION.' % word,
                                       16) + done(0xFD, 0x02, 0, 0))
                continue
            out = b''
            if request == 5 or begin_new:
                out += envchange(8, bytes([8]) + b'\x01' * 8, b'\x00')
            local.trancount = 1 if request == 5 or begin_new else 0
            send(conn, out + done(0xFD, 0, 0, 0))
        else:
            record({'type': 'unknown', 'kind': kind})
            send(conn, done(0xFD, 0, 0, 0))


def main():
    listener = socket.socket()
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def watch_parent():
        sys.stdin.read()
        os._exit(0)
    threading.Thread(target=watch_parent, daemon=True).start()

    while True:
        conn, _ = listener.accept()

        def run(c=conn):
            try:
                serve(c)
            except (ConnectionError, OSError):
                pass
            finally:
                c.close()
        threading.Thread(target=run, daemon=True).start()


main()
