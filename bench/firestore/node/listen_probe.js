// One physician's first live listener on a fresh emulator, with the official Node client: the
// listener starts on users/UID while the same client reads the profile and merges a sign-in's
// fields into it, as the app does after a sign-in.
//   node listen_probe.js PORT PROJECT UID TOKEN TIMEOUT_MS
// Prints one line: "node first_snapshot_ms=X write_seen_ms=Y write=ok|ERROR reopened=N" (-1: not
// within the time-out; N: how often the client opened its stream again), then, when the write
// was not seen or the stream was opened again, the client's watch log and how gRPC ended the
// calls that failed.
'use strict';
process.env.METADATA_SERVER_DETECTION = 'none';
process.env.GRPC_TRACE = 'call_stream,resolving_call';
process.env.GRPC_VERBOSITY = 'DEBUG';
const grpc = require('@grpc/grpc-js');
const { Firestore, FieldValue, setLogFunction } = require('@google-cloud/firestore');

const [port, projectId, uid, token, timeoutMs] = process.argv.slice(2);
const log = [];
setLogFunction((line) => {
  if (line.includes('Watch.')) log.push(`${Date.now()} ${line}`);
});
// gRPC's own account of how each call ended (a response that did not parse, for one).
grpc.setLogger({
  error: (...args) => {
    const line = args.join(' ');
    if (line.includes('ended with status') && !line.includes('code=0 ')) log.push(`${Date.now()} ${line}`);
  },
});

async function main() {
  const db = new Firestore({
    projectId,
    host: '127.0.0.1',
    port: Number(port),
    ssl: false,
    customHeaders: { Authorization: `Bearer ${token}` },
  });
  const ref = db.doc(`users/${uid}`);
  const start = Date.now();
  let first = -1;
  let written = -1;
  let done;
  const seen = new Promise((resolve) => { done = resolve; });
  const unsubscribe = ref.onSnapshot((snapshot) => {
    if (first < 0) first = Date.now() - start;
    if (snapshot.get('firstName') === 'Alex') {
      written = Date.now() - start;
      done();
    }
  }, (error) => { log.push(`listener error: ${error.message}`); done(); });
  let write = 'ok';
  try {
    await ref.get();
    await ref.set({ firstName: 'Alex', lastName: 'Morgan', updatedAt: FieldValue.serverTimestamp() }, { merge: true });
  } catch (error) {
    write = JSON.stringify(error.message);
  }
  await Promise.race([seen, new Promise((resolve) => setTimeout(resolve, Number(timeoutMs)))]);
  unsubscribe();
  const reopened = log.filter((line) => line.includes('re-opening')).length;
  console.log(`node first_snapshot_ms=${first} write_seen_ms=${written} write=${write} reopened=${reopened}`);
  if (written < 0 || reopened > 0) console.log(log.filter((line) => !line.includes('Processing')).join('\n'));
  await db.terminate();
}

main().catch((error) => { console.error(error); process.exit(1); });
